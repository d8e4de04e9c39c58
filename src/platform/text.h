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

// The bytes up to, not including, the first zero byte.
Text bytesToText(const Bytes& bytes);
// The bytes of the text, without a terminating zero.
Bytes textToBytes(const Text& text);

// How many bytes the character at `at` takes: two for a GBK lead byte (0x81..0xFE) followed by a
// second byte (0x40..0xFE except 0x7F), else one. A lead byte before anything else, a line end
// say, is a byte of its own, so that it never swallows what follows it.
std::size_t characterLength(const Text& text, std::size_t at);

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
