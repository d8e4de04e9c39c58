// The program's texts (GBK, with GB18030's four-byte sequences for the rest of Unicode) as the
// wide-character Win32 functions take them, and back: the conversion at the widget boundary.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace quorvel {

// The text in UTF-16. A byte that starts no character (a stray lead byte) becomes U+FFFD.
std::wstring wideFromText(const Text& text);
// The UTF-16 text as the program's text: GBK where GBK holds the character, else its GB18030
// four-byte sequence, so nothing is lost. A lone surrogate becomes "?", as no encoding holds it.
// The text ends at the first U+0000.
Text textFromWide(std::wstring_view wide);

}  // namespace quorvel
