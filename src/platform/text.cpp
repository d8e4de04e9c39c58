// Conversions between bytes and texts, and the GBK-aware search that every text scan uses.
#include "platform/text.h"

#include <algorithm>

namespace quorvel {

Text bytesToText(const Bytes& bytes) {
    // Stops at the first zero byte, keeping the rule that a text holds none: {'a', 0, 'b'} gives
    // "a".
    auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return Text(bytes.begin(), end);
}

Bytes textToBytes(const Text& text) {
    return Bytes(text.begin(), text.end());
}

namespace {

bool isLeadByte(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

bool isDigitByte(char byte) {
    return byte >= '0' && byte <= '9';
}

// The at + 3 bound comes first so that all four indexed bytes exist: "\x81\x30\x81\x30" is one
// four-byte sequence, "\x81\x30" at the end is not.
bool isFourByteSequence(const Text& text, std::size_t at) {
    return at + 3 < text.size() && isLeadByte(text[at]) && isDigitByte(text[at + 1]) &&
           isLeadByte(text[at + 2]) && isDigitByte(text[at + 3]);
}

}  // namespace

std::size_t characterLength(const Text& text, std::size_t at) {
    if (at + 1 >= text.size()) {
        return 1;
    }
    if (isFourByteSequence(text, at)) {
        return 4;
    }
    // "\xB0\n" fails here because 0x0A is no second byte, so the lead byte stands alone and the
    // line end is kept.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const bool isSecond = second >= 0x40 && second <= 0xFE && second != 0x7F;
    return isLeadByte(text[at]) && isSecond ? 2 : 1;
}

bool isGbkCharacter(const Text& text, std::size_t at) {
    return characterLength(text, at) == 2 || static_cast<unsigned char>(text[at]) < 0x80;
}

std::size_t findNonGbkCharacter(const Text& text) {
    // Stepping by characterLength means the second byte of a two-byte character is never judged on
    // its own.
    for (std::size_t at = 0; at < text.size(); at += characterLength(text, at)) {
        if (!isGbkCharacter(text, at)) {
            return at;
        }
    }
    return Text::npos;
}

Text shownText(const Text& text) {
    const std::size_t first = findNonGbkCharacter(text);
    if (first == Text::npos) {
        return text;
    }
    // The part before the first such character is copied whole; after it, each four-byte sequence
    // and each stray byte becomes one four-byte kReplacementCharacter.
    Text shown = text.substr(0, first);
    for (std::size_t at = first; at < text.size();) {
        const std::size_t length = characterLength(text, at);
        if (isGbkCharacter(text, at)) {
            shown.append(text, at, length);
        } else {
            shown += kReplacementCharacter;
        }
        at += length;
    }
    return shown;
}

Text startOfText(const Text& text, std::size_t characters) {
    std::size_t end = 0;
    for (std::size_t count = 0; count < characters && end < text.size(); ++count) {
        end += characterLength(text, end);
    }
    return text.substr(0, end);
}

bool endsInHalfCharacter(const Text& text) {
    std::size_t at = 0;
    // Walks whole characters until at most one byte is left: "a\xB0" stops at 1 on a lead byte and
    // gives true, "\xB0\xA1" ends at 2 and gives false.
    while (at + 1 < text.size()) {
        at += characterLength(text, at);
    }
    return at + 1 == text.size() && isLeadByte(text[at]);
}

std::size_t findText(const Text& text, const Text& key, std::size_t from) {
    // The p <= size test comes first so that size - p cannot wrap; an empty key matches at from.
    // Stepping by character, "A" is not found in "\xB0\x41".
    for (std::size_t p = from; p <= text.size() && text.size() - p >= key.size();
         p += characterLength(text, p)) {
        if (text.compare(p, key.size(), key) == 0) {
            return p;
        }
    }
    return Text::npos;
}

std::vector<Text> splitAtByte(const Text& text, char separator) {
    std::vector<Text> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // With no separator left, end - start is huge and substr clamps it to the text's end:
        // "a,,b" gives "a", "", "b", and "" gives one empty piece.
        pieces.push_back(text.substr(start, end - start));
        if (end == Text::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

bool equalIgnoringAsciiCase(const Text& a, const Text& b) {
    // The four-iterator std::equal gives false for texts of different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiLowerCase(x) == asciiLowerCase(y); });
}

}  // namespace quorvel
