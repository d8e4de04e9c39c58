// The encodings in which peizhi.ini may arrive: its own, GBK, or the Unicode forms that Windows
// editors write (UTF-16 "Unicode", UTF-8), which are read by converting them to GBK.
#pragma once

#include "platform/text.h"

namespace quorvel {

enum class FileEncoding { Gbk, Utf8, Utf16 };

// The encoding that the bytes are in: UTF-16 with a byte-order mark, or without one when every
// second byte of the first line is zero; UTF-8 with a byte-order mark, or without one when its text
// is valid UTF-8 and holds a character of three or four bytes (a Chinese one, say); else GBK.
FileEncoding encodingOf(const Bytes& bytes);

// Whether the bytes hold a zero character: any zero byte in GBK or UTF-8; in UTF-16 a zero unit
// (two zero bytes at an even offset), since its other zero bytes are halves of characters.
bool holdsZeroCharacter(const Bytes& bytes, FileEncoding encoding);

// The file's text in GBK, up to its first zero byte or unit (see holdsZeroCharacter): a GBK file's
// bytes; a Unicode file converted, its byte-order mark dropped, a character that GBK lacks as its
// GB18030 four-byte sequence and a sequence that is no character as "?".
Text fileText(const Bytes& bytes, FileEncoding encoding);

// The encoding's name as the program's messages give it.
const char* encodingName(FileEncoding encoding);

}  // namespace quorvel
