// What the Windows file functions share: paths for the wide-character functions, a handle that
// closes itself, and the copies that saves write beside a file.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "platform/text.h"
#include "platform/windows/wide_text.h"

namespace quorvel {

// The path for the wide-character functions: every character of a folder's name reaches the file
// system, whatever the ANSI code page lacks (Hangul, emoji).
inline std::wstring widePath(const Text& path) {
    return wideFromText(path);
}

// The attributes of the file, or INVALID_FILE_ATTRIBUTES with the system's error set.
inline DWORD attributesOf(const Text& path) {
    return ::GetFileAttributesW(widePath(path).c_str());
}

// Closes a file handle when it goes out of scope.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now and says whether closing succeeded.
    bool close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

  private:
    HANDLE handle_;
};

// The copies that saves write beside the file are named after it with this mark, so that the
// start-up can tell a copy left by a killed save from the user's own files.
inline constexpr char kCopyMark[] = ".quorvel-save-";

// A new copy beside the file, open for writing and shared with nobody, so that no start-up of
// another instance removes it while it is written; name receives its path. Invalid when none can
// be made, with the system's error set.
HANDLE newCopy(const Text& path, Text& name, DWORD flags = FILE_ATTRIBUTE_NORMAL);

// Whether a file can be made in the folder: one is created there and goes again when closed.
bool canCreateFileIn(const Text& folder);

}  // namespace quorvel
