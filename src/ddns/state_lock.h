// One run at a time per state file: a run holds the state's lock from before it reads the records
// until after it has written them, so that a run started meanwhile waits, then reads what the first
// one wrote and sends nothing that was just sent.
#pragma once

#include <chrono>
#include <stop_token>

#include "platform/file_lock.h"
#include "platform/text.h"

namespace quorvel {

// Beside the state file; it holds nothing, only its lock matters.
inline constexpr char kStateLockFileName[] = "quorvel-state.lock";

// The lock file that belongs to a state file: in the same folder.
Text stateLockPathFor(const Text& stateFilePath);

// How often a waiting run tries again while another holds the lock. The platforms' locks cannot
// be waited for and given up on a stop alike, so a run tries without waiting and sleeps between
// tries; it wakes at once when a stop is requested. Nothing polls while the lock is free.
inline constexpr std::chrono::milliseconds kStateLockRetry{200};

enum class StateLockWait {
    Held,         // the lock is the caller's
    Unavailable,  // no lock can be had here (a read-only folder): the run goes on without one
    Stopped,      // a stop was requested while another held the lock
};

// Takes the lock, waiting while another holds it.
StateLockWait takeStateLock(FileLock& lock, std::stop_token stop,
                            std::chrono::milliseconds retry = kStateLockRetry);

}  // namespace quorvel
