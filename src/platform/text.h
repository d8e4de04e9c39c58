// Texts and byte buffers as the program handles them: byte strings in the ANSI code page (GBK).
// Every narrow string literal of this project is compiled to GBK (-fexec-charset=GB18030).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvel {

// A text never holds a zero byte; its length counts bytes, not characters.
using Text = std::string;
// Raw bytes as they come from a file or the network; may hold zero bytes.
using Bytes = std::vector<char>;

// An ASCII letter in lower case; every other byte as it is, whatever the C library's locale (a
// byte of a two-byte character is never a letter).
constexpr char asciiLowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Equal but for the case of ASCII letters: host names, domains, schemes.
bool equalIgnoringAsciiCase(const Text& a, const Text& b);

// The bytes up to, not including, the first zero byte.
Text bytesToText(const Bytes& bytes);
// The bytes of the text, without a terminating zero.
Bytes textToBytes(const Text& text);

// How many bytes the character at `at` takes: two for a GBK lead byte (0x81..0xFE) followed by a
// second byte (0x40..0xFE except 0x7F), four for a GB18030 four-byte sequence (lead, digit, lead,
// digit), else one. A lead byte before anything else, a line end say, is a byte of its own, so
// that it never swallows what follows it.
std::size_t characterLength(const Text& text, std::size_t at);

// Whether the character at `at`, of the length characterLength gives, is one that GBK (code page
// 936) holds: an ASCII byte or a two-byte character. Four-byte sequences and stray bytes of 0x80
// and above are not.
bool isGbkCharacter(const Text& text, std::size_t at);

// Where the first character that GBK does not hold starts; Text::npos when there is none.
std::size_t findNonGbkCharacter(const Text& text);

// U+FFFD as GB18030 writes it: what a list cell shows for a character that GBK does not hold.
inline constexpr char kReplacementCharacter[] = "\x84\x31\xA4\x37";

// The text as a list cell shows it: every character that GBK does not hold, a four-byte sequence
// or a stray byte, becomes one kReplacementCharacter; the cell itself keeps its bytes.
Text shownText(const Text& text);

// The most characters that a list cell shows: far more than the widest column can hold, so the
// cut is never seen, and few enough that a cell of any length is drawn at once.
inline constexpr std::size_t kShownCharacters = 4096;

// The text's first `characters` characters (as characterLength counts them); the whole text when
// it has no more. What a list shows of a cell comes from this, never from the whole cell.
Text startOfText(const Text& text, std::size_t characters);

// Whether the text's last character is the first half of a two-byte character: a lead byte with
// nothing after it.
bool endsInHalfCharacter(const Text& text);

// Byte-wise, case-sensitive search for key in text, starting at from. A match never starts on the
// second byte of a two-byte character. Returns Text::npos when key is not found.
std::size_t findText(const Text& text, const Text& key, std::size_t from = 0);

// The pieces between the separators, byte by byte: n separators give n + 1 pieces, empty ones
// included. For separators that no two-byte character holds: ASCII punctuation and control bytes
// below 0x40.
std::vector<Text> splitAtByte(const Text& text, char separator);

}  // namespace quorvel
