// What the Linux file functions share: the mark of the copies that saves write, and how a path is
// judged before it is written.
#pragma once

#include <sys/stat.h>

#include "platform/text.h"

namespace quorvel::posix_files {

// The copies that saves write beside the file are named after it with this mark, so that the
// start-up can tell a copy left by a killed save from the user's own files.
inline constexpr char kCopyMark[] = ".quorvel-save-";

// The folder that holds the file, as a path that can be opened.
Text folderOf(const Text& path);
// A link to the account file is followed, so the file it names is replaced, not the link.
Text resolveLink(const Text& path);
// A file without write permission is read-only to us, as it would be to any editor; the check on
// the mode bits holds for root too, to whom access() grants everything.
bool mayReplace(const Text& path, const struct stat& info);

}  // namespace quorvel::posix_files
