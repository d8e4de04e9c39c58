// The encodings in which peizhi.ini may arrive: its own, GBK, or the Unicode forms that Windows
// editors write (UTF-16 "Unicode", UTF-8), which are read by converting them to GBK.
#pragma once

#include "platform/text.h"

namespace quorvel {

enum class FileEncoding { Gbk, Utf8, Utf16 };

// The encoding that the bytes are in: UTF-16 with a byte-order mark, or without one when every
// second byte of the first line is zero; UTF-8 with a byte-order mark, or without one when all of
// it is valid UTF-8 and it holds a character of more than one byte; else GBK.
FileEncoding encodingOf(const Bytes& bytes);

// The file's text in GBK: a GBK file's bytes up to the first zero byte; a Unicode file converted,
// its byte-order mark dropped, a character that GBK lacks as its GB18030 four-byte sequence and
// a sequence that is no character as "?".
Text fileText(const Bytes& bytes, FileEncoding encoding);

// The encoding's name as the program's messages give it.
const char* encodingName(FileEncoding encoding);

}  // namespace quorvel
