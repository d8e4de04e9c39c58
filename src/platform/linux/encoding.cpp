// Conversion between the program's GBK texts and other encodings through iconv, for the terminal
// and the toolkit. Needs no toolkit, so the run without a window converts its lines with it.
#include "platform/linux/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/unicode.h"

namespace quorvel {

std::string convertEncoding(const char* to, const char* from, std::string_view input,
                            std::string_view replacement) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string output;
    output.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());  // iconv's signature, the input is not changed
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t result = ::iconv(cd, &in, &inLeft, &out, &outLeft);
        used = output.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
        } else {  // EILSEQ or EINVAL: an invalid or cut-off sequence
            // Written over the free room after the output, never inserted before it: an insert
            // would move that room each time, and a text of invalid bytes would take quadratic
            // time.
            if (output.size() < used + replacement.size() + 16) {
                output.resize((used + replacement.size()) * 2 + 16);
            }
            std::copy(replacement.begin(), replacement.end(), output.begin() + used);
            used += replacement.size();
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(cd);
    output.resize(used);
    return output;
}

Text textFromUtf16(const std::u16string& units) {
    const std::string_view bytes(reinterpret_cast<const char*>(units.data()),
                                 units.size() * sizeof(char16_t));
    // The units in memory, little-endian on every machine this builds for; "UTF-16" alone would
    // mean big-endian to iconv.
    const Text text = convertEncoding("GB18030", "UTF-16LE", bytes, "?");
    return text.substr(0, text.find('\0'));
}

std::string textToUtf8(const Text& text) {
    return convertEncoding("UTF-8", "GB18030", text, "?");
}

}  // namespace quorvel
