// GBK and GB18030 to UTF-16 and back: code page 936 through Windows for the two-byte characters,
// and gb18030_tables for what lies beyond it (Wine 8 knows no code page 54936).
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <algorithm>

#include "platform/unicode.h"
#include "platform/windows/gb18030_tables.h"

namespace quorvel {

namespace {

// Windows converts the two-byte GBK characters in this code page; GB18030's extra two-byte
// characters and its four-byte sequences are handled through gb18030_tables.
constexpr UINT kGbkCodePage = 936;
constexpr wchar_t kReplacement = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
// The linear index of 90 30 81 30, the sequence of U+10000; the planes above follow in order.
constexpr std::uint32_t kSupplementaryLinear = 189000;

// The cast through unsigned char keeps bytes from 0x80 upward positive where char is signed, so
// the arithmetic on lead and trail bytes stays in range.
std::uint32_t byteAt(const Text& text, std::size_t at) {
    return static_cast<unsigned char>(text[at]);
}

// A two-byte character of GB18030 that code page 936 does not give; 0 for the others.
char32_t beyond936(std::uint16_t bytes) {
    // A linear scan of the table; 0 is the "not found" answer, which callers test for.
    for (const gb18030::TwoByteCharacter& character : gb18030::kTwoByteBeyond936) {
        if (character.bytes == bytes) {
            return character.codePoint;
        }
    }
    return 0;
}

void appendCodePoint(std::wstring& wide, char32_t codePoint) {
    // Splits a supplementary code point into a surrogate pair: U+1F600 gives offset 0xF600, high
    // unit 0xD800 + 0x3D = 0xD83D and low unit 0xDC00 + 0x200 = 0xDE00.
    if (codePoint >= kFirstSupplementary) {
        const char32_t offset = codePoint - kFirstSupplementary;
        wide += static_cast<wchar_t>(0xD800 + (offset >> 10));
        wide += static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
    } else {
        wide += static_cast<wchar_t>(codePoint);
    }
}

// The code point of a four-byte sequence; U+FFFD for one that stands for none.
char32_t fourByteCodePoint(const Text& text, std::size_t at) {
    // Reads the four bytes as one mixed-radix number (10, 126, 10 values per place): 81 30 81 30
    // is 0, and 90 30 81 30 is ((15 × 10 + 0) × 126 + 0) × 10 + 0 = 189000.
    const std::uint32_t linear =
        (((byteAt(text, at) - 0x81) * 10 + (byteAt(text, at + 1) - 0x30)) * 126 +
         (byteAt(text, at + 2) - 0x81)) *
            10 +
        (byteAt(text, at + 3) - 0x30);
    if (linear >= kSupplementaryLinear) {
        const char32_t codePoint = kFirstSupplementary + (linear - kSupplementaryLinear);
        // Sequences above the linear index of U+10FFFF stand for no character.
        return codePoint <= kLastCodePoint ? codePoint : kReplacement;
    }
    // Below U+10000, each run maps `count` consecutive linear indices onto consecutive code points
    // from `first`; an index that falls in no run is U+FFFD.
    for (const gb18030::FourByteRun& run : gb18030::kFourByteRuns) {
        if (linear >= run.linear && linear < run.linear + run.count) {
            return run.first + (linear - run.linear);
        }
    }
    return kReplacement;
}

// Appends the text of code page 936, converted by Windows in one call.
void appendFrom936(std::wstring& wide, const Text& text, std::size_t from, std::size_t to) {
    // An empty range adds nothing and makes no call.
    if (from == to) {
        return;
    }
    const int size = static_cast<int>(to - from);
    // The first call only measures; the wide text is then grown and the second call writes into
    // the new tail.
    const int length = ::MultiByteToWideChar(kGbkCodePage, 0, text.data() + from, size, nullptr, 0);
    const std::size_t start = wide.size();
    wide.resize(start + static_cast<std::size_t>(std::max(length, 0)));
    ::MultiByteToWideChar(kGbkCodePage, 0, text.data() + from, size, wide.data() + start, length);
}

// This is the inverse of fourByteCodePoint's sum, where 12600 = 10 × 126 × 10 and 1260 = 126 × 10.
// For example, 189000 gives 0x81 + 15, 0x30 + 0, 0x81 + 0 and 0x30 + 0, which is 90 30 81 30.
void appendFourBytes(Text& text, std::uint32_t linear) {
    text += static_cast<char>(0x81 + linear / 12600);
    text += static_cast<char>(0x30 + linear / 1260 % 10);
    text += static_cast<char>(0x81 + linear / 10 % 126);
    text += static_cast<char>(0x30 + linear % 10);
}

// Appends one character of the Basic Multilingual Plane beyond ASCII.
void appendBmpCharacter(Text& text, char32_t codePoint) {
    for (const gb18030::TwoByteCharacter& character : gb18030::kTwoByteBeyond936) {
        if (character.codePoint == codePoint) {
            text += static_cast<char>(character.bytes >> 8);
            text += static_cast<char>(character.bytes & 0xFF);
            return;
        }
    }
    const auto run = std::upper_bound(
        gb18030::kFourByteRuns.begin(), gb18030::kFourByteRuns.end(), codePoint,
        [](char32_t point, const gb18030::FourByteRun& next) { return point < next.first; });
    if (run != gb18030::kFourByteRuns.begin()) {
        const gb18030::FourByteRun& found = *(run - 1);
        if (codePoint < char32_t{found.first} + found.count) {
            appendFourBytes(text, found.linear + (codePoint - found.first));
            return;
        }
    }
    const wchar_t unit = static_cast<wchar_t>(codePoint);
    // Zero-initialised, so the pair built below is defined even when the call wrote fewer than two
    // bytes.
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    // WC_NO_BEST_FIT_CHARS together with usedDefault rejects look-alike substitutes. Any result
    // other than exactly two bytes becomes "?".
    const int length = ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes,
                                             sizeof bytes, nullptr, &usedDefault);
    const auto pair = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                                 static_cast<unsigned char>(bytes[1]));
    // A pair that GB18030 reads as another character would not come back as this one.
    if (length == 2 && !usedDefault && beyond936(pair) == 0) {
        text.append(bytes, 2);
    } else {
        text += '?';
    }
}

}  // namespace

std::wstring wideFromText(const Text& text) {
    std::wstring wide;
    wide.reserve(text.size());
    // Characters that code page 936 converts are left pending and converted in one call. Every
    // other character first flushes the pending range, then appends its own code point.
    std::size_t plain = 0;  // where the characters that code page 936 converts begin
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLength(text, at);
        const bool twoBytes = length == 2;
        const char32_t beyond = twoBytes ? beyond936(static_cast<std::uint16_t>(
                                               byteAt(text, at) << 8 | byteAt(text, at + 1)))
                                         : 0;
        if ((twoBytes && beyond == 0) || byteAt(text, at) < 0x80) {
            at += length;
            continue;
        }
        appendFrom936(wide, text, plain, at);
        // The code point comes from the four-byte table, then the extra two-byte table, and
        // otherwise is U+FFFD, as for a stray lead byte.
        appendCodePoint(wide, length == 4   ? fourByteCodePoint(text, at)
                              : beyond != 0 ? beyond
                                            : char32_t{kReplacement});
        at += length;
        plain = at;
    }
    // Flushes the pending range that runs up to the end of the text.
    appendFrom936(wide, text, plain, text.size());
    return wide;
}

Text textFromWide(std::wstring_view wide) {
    Text text;
    text.reserve(wide.size() * 2);
    for (std::size_t at = 0; at < wide.size(); ++at) {
        const char32_t unit = wide[at];
        if (unit == 0) {
            break;
        }
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit < 0xDC00 && at + 1 < wide.size() &&
                   wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000) {
            // The pair goes straight to a four-byte sequence, offset from 189000: U+10000 becomes
            // 90 30 81 30.
            const char32_t codePoint =
                kFirstSupplementary + ((unit - 0xD800) << 10) + (wide[at + 1] - 0xDC00);
            appendFourBytes(text, kSupplementaryLinear + (codePoint - kFirstSupplementary));
            ++at;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            text += '?';
        } else {
            appendBmpCharacter(text, unit);
        }
    }
    return text;
}

// On Windows, wchar_t is 16 bits wide and holds UTF-16, so the char16_t units can be read as
// wchar_t.
Text textFromUtf16(const std::u16string& units) {
    return textFromWide(
        std::wstring_view(reinterpret_cast<const wchar_t*>(units.data()), units.size()));
}

}  // namespace quorvel
