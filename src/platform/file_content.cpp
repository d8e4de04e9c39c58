// Reading a file chunk by chunk up to the end of its text, the same on every platform.
#include <algorithm>

#include "platform/file_system.h"

namespace quorvel {

FileContent readUpToTextEnd(const std::function<long(char*, std::size_t)>& readChunk) {
    FileContent content;
    char chunk[65536];
    while (content.bytes.size() < kReadLimit) {
        const long n = readChunk(chunk, sizeof chunk);
        if (n < 0) {
            return content;  // a read error: keep what arrived, but it is not the whole file
        }
        if (n == 0) {
            content.complete = true;
            return content;
        }
        const char* const begin = chunk;
        const char* const end = begin + n;
        const char* const zero = std::find(begin, end, '\0');
        // The buffer grows with what arrives, never with the size the file announces.
        content.bytes.insert(content.bytes.end(), begin, zero == end ? end : zero + 1);
        if (zero != end) {
            content.complete = true;  // the text ends here; what follows can never be loaded
            return content;
        }
    }
    return content;
}

}  // namespace quorvel
