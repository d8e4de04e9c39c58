// Reading a file chunk by chunk up to its end or its first zero code unit, the same on every
// platform.
#include "platform/file_system.h"

namespace quorvel {

namespace {

constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

// Where the text in `bytes` ends: one past the second byte of the first zero code unit, two zero
// bytes at an even offset; npos when there is none. `from` is the first byte not yet looked at.
std::size_t textEnd(const Bytes& bytes, std::size_t from) {
    for (std::size_t at = from | 1; at < bytes.size(); at += 2) {
        if (bytes[at] == '\0' && bytes[at - 1] == '\0') {
            return at + 1;
        }
    }
    return kNoEnd;
}

}  // namespace

FileContent readUpToTextEnd(const std::function<long(char*, std::size_t)>& readChunk,
                            std::size_t limit) {
    FileContent content;
    char chunk[65536];
    while (content.bytes.size() <= limit) {
        const long n = readChunk(chunk, sizeof chunk);
        if (n < 0) {
            return content;  // a read error: keep what arrived, but it is not the whole file
        }
        if (n == 0) {
            content.complete = true;
            return content;
        }
        const std::size_t seen = content.bytes.size();
        // The buffer grows with what arrives, never with the size the file announces.
        content.bytes.insert(content.bytes.end(), chunk, chunk + n);
        const std::size_t end = textEnd(content.bytes, seen == 0 ? 0 : seen - 1);
        if (end != kNoEnd) {
            // No text file holds a zero unit: the file is not read completely, and the read
            // stops at once, however large a sparse file of zero bytes is.
            content.bytes.resize(end);
            return content;
        }
    }
    content.tooLarge = true;  // it grew past the limit while it was read
    return content;
}

}  // namespace quorvel
