// Conversion of the program's GBK texts through iconv, without any toolkit.
// GB18030 is used for GBK: it agrees with GBK on every GBK character and holds every other one.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace quorvel {

// Converts from one iconv encoding to another; a byte sequence that the source encoding does not
// hold is replaced by `replacement` one byte at a time, so conversion always finishes.
std::string convertEncoding(const char* to, const char* from, std::string_view input,
                            std::string_view replacement);

// The text in the terminal's encoding (UTF-8 here); invalid bytes become "?".
std::string textToUtf8(const Text& text);

}  // namespace quorvel
