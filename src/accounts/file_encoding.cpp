// Telling UTF-16 and UTF-8 files from GBK ones, and decoding them into UTF-16 units for the
// platform's conversion to GBK.
#include "accounts/file_encoding.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/unicode.h"

namespace quorvel {

namespace {

auto byteAt(const Bytes& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

bool startsWith(const Bytes& bytes, std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < prefix.size()) {
        return false;
    }
    std::size_t at = 0;
    for (const unsigned char byte : prefix) {
        if (byteAt(bytes, at++) != byte) {
            return false;
        }
    }
    return true;
}

constexpr char32_t kSubstitute = U'?';

// Appends the code point as UTF-16 units.
void appendUnits(std::u16string& units, char32_t point) {
    if (point >= 0x10000) {
        point -= 0x10000;
        units += static_cast<char16_t>(0xD800 + (point >> 10));
        units += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
        units += static_cast<char16_t>(point);
    }
}

// The UTF-8 sequence at `at`: its code point and length, or nothing for a sequence that is not
// well formed (an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::optional<std::pair<char32_t, std::size_t>> utf8At(const Bytes& bytes, std::size_t at) {
    const unsigned char lead = byteAt(bytes, at);
    if (lead < 0x80) {
        return std::pair<char32_t, std::size_t>{lead, 1};
    }
    std::size_t length = 0;
    char32_t point = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + length > bytes.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byteAt(bytes, at + i);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        point = (point << 6) | (next & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair<char32_t, std::size_t>{point, length};
}

// Whether the text (up to its first zero byte, where a GBK text ends too) is well-formed UTF-8
// holding a character of three or four bytes, as every Chinese character is in UTF-8. Two-byte
// sequences alone do not count: a GBK character whose second byte lies in 0xA1..0xBF after a
// first byte of 0xC2..0xDF (about one common Chinese character in eight) is one, so a GBK file
// with a single such name would pass for UTF-8 and come back with other characters.
bool isChineseUtf8(const Bytes& bytes) {
    bool longSequence = false;
    for (std::size_t at = 0; at < bytes.size() && bytes[at] != '\0';) {
        const auto sequence = utf8At(bytes, at);
        if (!sequence) {
            return false;
        }
        longSequence = longSequence || sequence->second >= 3;
        at += sequence->second;
    }
    return longSequence;
}

// Whether every second byte of the first line (up to its LF) is zero, as in a UTF-16 file without
// a byte-order mark: the byte at `zeroAt` of each pair, 1 for little-endian, 0 for big-endian.
bool looksLikeUtf16(const Bytes& bytes, std::size_t zeroAt) {
    if (bytes.size() < 2) {
        return false;
    }
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const unsigned char character = byteAt(bytes, at + 1 - zeroAt);
        if (byteAt(bytes, at + zeroAt) != 0 || character == 0) {
            return false;
        }
        if (character == '\n') {
            return true;
        }
    }
    return true;
}

std::u16string utf16Units(const Bytes& bytes, std::size_t from, bool bigEndian) {
    std::u16string units;
    for (std::size_t at = from; at + 1 < bytes.size(); at += 2) {
        const unsigned char first = byteAt(bytes, at);
        const unsigned char second = byteAt(bytes, at + 1);
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    // A lone surrogate is no character: it becomes the substitute.
    for (std::size_t at = 0; at < units.size(); ++at) {
        const char16_t unit = units[at];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && at + 1 < units.size() && units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF) {
            ++at;
        } else if (high || low) {
            units[at] = static_cast<char16_t>(kSubstitute);
        }
    }
    return units;
}

std::u16string utf8Units(const Bytes& bytes, std::size_t from) {
    std::u16string units;
    for (std::size_t at = from; at < bytes.size() && bytes[at] != '\0';) {
        const auto sequence = utf8At(bytes, at);
        appendUnits(units, sequence ? sequence->first : kSubstitute);
        at += sequence ? sequence->second : 1;
    }
    return units;
}

}  // namespace

FileEncoding encodingOf(const Bytes& bytes) {
    if (startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF}) ||
        looksLikeUtf16(bytes, 1) || looksLikeUtf16(bytes, 0)) {
        return FileEncoding::Utf16;
    }
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}) || isChineseUtf8(bytes)) {
        return FileEncoding::Utf8;
    }
    return FileEncoding::Gbk;
}

bool holdsZeroCharacter(const Bytes& bytes, FileEncoding encoding) {
    if (encoding != FileEncoding::Utf16) {
        return std::find(bytes.begin(), bytes.end(), '\0') != bytes.end();
    }
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        if (bytes[at] == '\0' && bytes[at + 1] == '\0') {
            return true;
        }
    }
    return false;
}

Text fileText(const Bytes& bytes, FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Gbk:
            return bytesToText(bytes);
        case FileEncoding::Utf8:
            return textFromUtf16(utf8Units(bytes, startsWith(bytes, {0xEF, 0xBB, 0xBF}) ? 3 : 0));
        case FileEncoding::Utf16: {
            const bool bom = startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF});
            const bool bigEndian = startsWith(bytes, {0xFE, 0xFF}) ||
                                   (!bom && !looksLikeUtf16(bytes, 1) && looksLikeUtf16(bytes, 0));
            return textFromUtf16(utf16Units(bytes, bom ? 2 : 0, bigEndian));
        }
    }
    return {};
}

const char* encodingName(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8:
            return "UTF-8";
        case FileEncoding::Utf16:
            return "UTF-16";
        case FileEncoding::Gbk:
            break;
    }
    return "GBK";
}

}  // namespace quorvel
