// Where the window's claim on an account file lies, without any toolkit: the folder that only the
// user may write, the lock's name for a file, and whether a live process holds that lock. The
// window takes the claim (ui/linux/account_file_claim); the account commands look at it.
#pragma once

#include "platform/text.h"

namespace quorvel {

// $XDG_RUNTIME_DIR when it is the user's alone, else the folder quorvel-<user id> in the system's
// temporary folder ($TMPDIR or /tmp), made for the user alone when missing. Empty when that folder
// is a link, another user's, or writable by others; `problem` then says why.
Text windowClaimFolder(Text* problem = nullptr);

// The lock's path and the socket's in the folder, without their endings: the user and a digest of
// the file's path, the same for every path of the same file (through links, from another folder).
Text windowClaimKey(const Text& folder, const Text& accountFile);

// Whether a live process holds the lock file: it exists and its lock (flock, which the window's
// lock file takes and the system lets go when its process ends) is taken. A lock that a killed
// window left is not held.
bool windowClaimLockHeld(const Text& lockFile);

// The SHA-256 digest of the bytes, in lower-case hexadecimal.
Text sha256Hex(const Text& bytes);

}  // namespace quorvel
