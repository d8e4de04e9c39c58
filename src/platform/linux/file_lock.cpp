// The file lock with flock: it belongs to the open file, so two opens of one file exclude each
// other even within one process, and the kernel lets it go when the last descriptor closes.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quorvel {

namespace {

// Opens the lock file: made for its owner only when missing; read-only where it may not be
// written (a lock needs no write). A link, a FIFO or a device there is not opened as a lock.
int openLockFile(const Text& path) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
    }
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FileLock::FileLock(Text path) : path_(std::move(path)) {}

FileLock::~FileLock() {
    release();
}

LockAttempt FileLock::tryTake() {
    if (held_) {
        return LockAttempt::Taken;
    }
    if (handle_ < 0) {
        handle_ = openLockFile(path_);
        if (handle_ < 0) {
            return LockAttempt::Unavailable;
        }
    }
    const int fd = static_cast<int>(handle_);
    int taken = 0;
    do {
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken == 0) {
        held_ = true;
        return LockAttempt::Taken;
    }
    return errno == EWOULDBLOCK ? LockAttempt::HeldByOther : LockAttempt::Unavailable;
}

void FileLock::release() {
    if (handle_ >= 0) {
        // Closing the only descriptor of the open file lets its lock go.
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
    held_ = false;
}

}  // namespace quorvel
