// The watch's claim on an account file: a lock that only one process can hold, in the user's own
// folder beside the window's claim, let go by the system when the process ends however it ends.
#pragma once

#include "platform/text.h"

namespace quorvel {

enum class WatchClaim {
    Taken,          // this process watches the file until it ends
    HeldByAnother,  // a live process watches it already
    NotPossible,    // no safe place for the lock; `problem` says why
};

// Takes the claim for the rest of the process's life.
WatchClaim claimWatch(const Text& accountFile, Text* problem);

}  // namespace quorvel
