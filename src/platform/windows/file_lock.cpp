// The file lock with LockFileEx on the file's first byte: a lock of the handle, so two handles of
// one file exclude each other even within one process, and the system lets it go when the handle
// closes or its process ends.
#include "platform/file_lock.h"

#include <windows.h>

#include <utility>

#include "platform/windows/file_handles.h"

namespace quorvel {

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Opens the lock file, made when missing; read-only where it may not be written (a lock needs no
// write). Others may open it meanwhile: the lock, not the sharing mode, keeps them apart.
HANDLE openLockFile(const Text& path) {
    constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::wstring wide = widePath(path);
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kSharing, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
        handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kSharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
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
    if (handle_ == -1) {
        const HANDLE opened = openLockFile(path_);
        if (opened == INVALID_HANDLE_VALUE) {
            return LockAttempt::Unavailable;
        }
        handle_ = reinterpret_cast<std::intptr_t>(opened);
    }
    OVERLAPPED first{};
    if (::LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                     0, &first)) {
        held_ = true;
        return LockAttempt::Taken;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockAttempt::HeldByOther
                                                                      : LockAttempt::Unavailable;
}

void FileLock::release() {
    if (handle_ != -1) {
        if (held_) {
            OVERLAPPED first{};
            ::UnlockFileEx(handleOf(handle_), 0, 1, 0, &first);
        }
        ::CloseHandle(handleOf(handle_));
        handle_ = -1;
    }
    held_ = false;
}

}  // namespace quorvel
