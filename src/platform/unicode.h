// Texts that arrive in a Unicode form (a file that an editor saved as UTF-16 or UTF-8) made into
// the program's own texts; each platform converts with its own library.
#pragma once

#include <string>

#include "platform/text.h"

namespace quorvel {

// The GBK text of the UTF-16 code units; a character that GBK lacks becomes its GB18030
// four-byte sequence, so nothing is lost. The units are well formed (no lone surrogate); the text
// ends at the first U+0000, as every text does.
Text textFromUtf16(const std::u16string& units);

}  // namespace quorvel
