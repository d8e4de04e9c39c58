// An exclusive lock that processes of the same user take on a file of their own, so that only one
// at a time does what the lock guards; each platform implements it in its own folder (flock on
// Linux, LockFileEx on Windows). The system lets the lock go when its process ends, however.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace quorvel {

enum class LockAttempt {
    Taken,        // this object holds the lock now
    HeldByOther,  // another process (or another object) holds it
    Unavailable,  // the lock file cannot be made or opened, or refuses a lock
};

class FileLock {
  public:
    // The lock of the file at the path; nothing is opened before the first attempt.
    explicit FileLock(Text path);
    ~FileLock();  // lets the lock go
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries once, without waiting, to take the lock; makes the file (for its owner only) when it
    // is missing. The file stays open while the lock is held or sought, so that a process that
    // waits for it keeps it open.
    LockAttempt tryTake();
    bool held() const { return held_; }
    // Lets the lock go and closes the file; the file itself stays.
    void release();

  private:
    Text path_;
    std::intptr_t handle_ = -1;  // the platform's descriptor or handle; -1 while closed
    bool held_ = false;
};

}  // namespace quorvel
