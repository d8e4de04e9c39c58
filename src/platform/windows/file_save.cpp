// Saves on Windows: the new content goes into a copy beside the file that takes the file's place
// only once complete, by ReplaceFileW where a file is replaced (its attributes, owner and access
// rights stay) and MoveFileExW where it is new; and why a save failed.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file_system.h"
#include "platform/windows/file_handles.h"

namespace quorvel {

namespace {

// WriteFile takes a DWORD count; each call writes at most a megabyte.
constexpr std::size_t kLargestWrite = std::size_t{1} << 20;

// The attributes that a replaced file hands on to its copy; the others describe the file's
// storage (compressed, sparse), which the system sets itself.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool writeAll(HANDLE file, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kLargestWrite));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

// Why a save failed, from the system's error: the attributes tell the refusals that Windows
// reports as a denied access apart.
WriteFailure failureOf(DWORD error, const Text& path) {
    switch (error) {
        case ERROR_SUCCESS:
            return WriteFailure::Other;
        case ERROR_WRITE_PROTECT:
            return WriteFailure::ReadOnly;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return WriteFailure::DiskFull;
        case ERROR_ACCESS_DENIED: {
            const DWORD attributes = attributesOf(path);
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                return WriteFailure::NotAFile;
            }
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
                return WriteFailure::ReadOnly;
            }
            return WriteFailure::NoPermission;
        }
        default:
            return WriteFailure::Other;
    }
}

// The same open that writing the file in place would need: for writing, shared with nobody.
HANDLE openForRewrite(const Text& path) {
    return ::CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Why the existing file may not be replaced, or None: it is not read-only, not a folder, and no
// other process holds it open against writers. A file that is not there yet may be created.
WriteFailure refusalOf(const Text& path) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? WriteFailure::None : failureOf(error, path);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return WriteFailure::NotAFile;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return WriteFailure::ReadOnly;
    }
    const FileHandle probe(openForRewrite(path));
    if (!probe.valid()) {
        return failureOf(::GetLastError(), path);
    }
    return ::GetFileType(probe.get()) == FILE_TYPE_DISK ? WriteFailure::None
                                                        : WriteFailure::NotAFile;
}

bool mayReplace(const Text& path) {
    return refusalOf(path) == WriteFailure::None;
}

// Puts the complete copy in the file's place. A file that is there is replaced by ReplaceFileW,
// which keeps its owner and access rights. Wine: ReplaceFileW may do less (see the tests), and
// where it fails with the file left in its place, or gone from it, MoveFileExW still moves the
// copy in; the copy already carries the kept attributes. Gives the system's error, or
// ERROR_SUCCESS.
DWORD moveIntoPlace(const std::wstring& copy, const std::wstring& path, bool exists) {
    if (exists && ::ReplaceFileW(path.c_str(), copy.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return ERROR_SUCCESS;
    }
    const DWORD replaceError = exists ? ::GetLastError() : ERROR_SUCCESS;
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT(_2), ERROR_UNABLE_TO_REMOVE_REPLACED: the copy keeps its
    // name, and the file is either as it was or already out of the way; either way a move of the
    // copy completes the save or fails leaving the file whole.
    if (::GetFileAttributesW(copy.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return replaceError != ERROR_SUCCESS ? replaceError : ::GetLastError();
    }
    if (::MoveFileExW(copy.c_str(), path.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return ERROR_SUCCESS;
    }
    return ::GetLastError();
}

enum class CopyOutcome { Replaced, NoCopy, Vanished, Failed };

// The save through a copy. NoCopy: the folder may not be written. Vanished: the start-up of
// another instance took the closed copy for a leftover in the moment before it was moved. On a
// failure, error holds the system's reason.
CopyOutcome replaceThroughCopy(const Text& path, const Bytes& bytes, DWORD& error) {
    const DWORD existing = attributesOf(path);
    const bool exists = existing != INVALID_FILE_ATTRIBUTES;
    Text name;
    FileHandle copy(newCopy(path, name,
                            exists && (existing & kKeptAttributes) != 0 ? existing & kKeptAttributes
                                                                        : FILE_ATTRIBUTE_NORMAL));
    if (!copy.valid()) {
        error = ::GetLastError();
        return error == ERROR_ACCESS_DENIED ? CopyOutcome::NoCopy : CopyOutcome::Failed;
    }
    bool written = writeAll(copy.get(), bytes) && ::FlushFileBuffers(copy.get());
    error = written ? ERROR_SUCCESS : ::GetLastError();
    written = copy.close() && written;
    const std::wstring wideName = widePath(name);
    if (written) {
        error = moveIntoPlace(wideName, widePath(path), exists);
        if (error == ERROR_SUCCESS) {
            return CopyOutcome::Replaced;
        }
    }
    const bool vanished =
        written && ::GetFileAttributesW(wideName.c_str()) == INVALID_FILE_ATTRIBUTES;
    ::DeleteFileW(wideName.c_str());
    return vanished ? CopyOutcome::Vanished : CopyOutcome::Failed;
}

// The save where no copy can be made beside the file: the file itself is rewritten, and cut to
// the new length only after the new content is written. Gives the system's error, or
// ERROR_SUCCESS.
DWORD rewriteInPlace(const Text& path, const Bytes& bytes) {
    FileHandle file(openForRewrite(path));
    if (!file.valid()) {
        return ::GetLastError();
    }
    if (!writeAll(file.get(), bytes) || !::SetEndOfFile(file.get()) ||
        !::FlushFileBuffers(file.get())) {
        return ::GetLastError();
    }
    return file.close() ? ERROR_SUCCESS : ::GetLastError();
}

}  // namespace

// Found by trying to open the file as a save would; only another program's hold on it, which
// ends, does not count against it.
bool mayRewrite(const Text& path) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return false;
    }
    const FileHandle probe(openForRewrite(path));
    const DWORD error = probe.valid() ? ERROR_SUCCESS : ::GetLastError();
    return error == ERROR_SUCCESS || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

WriteFailure replaceFileContent(const Text& path, const Bytes& bytes) {
    const WriteFailure refusal = refusalOf(path);
    if (refusal != WriteFailure::None) {
        return refusal;
    }
    const bool exists = pathExists(path);
    DWORD error = ERROR_SUCCESS;
    CopyOutcome outcome = replaceThroughCopy(path, bytes, error);
    if (outcome == CopyOutcome::Vanished) {
        outcome =
            replaceThroughCopy(path, bytes, error);  // the other start-up is past its clean-up
    }
    if (outcome == CopyOutcome::NoCopy && exists) {
        error = rewriteInPlace(path, bytes);
        return error == ERROR_SUCCESS ? WriteFailure::None : failureOf(error, path);
    }
    return outcome == CopyOutcome::Replaced ? WriteFailure::None : failureOf(error, path);
}

bool saveWouldSucceed(const Text& path) {
    if (attributesOf(path) != INVALID_FILE_ATTRIBUTES) {
        return mayReplace(path);  // a folder that takes no copy still lets it be rewritten
    }
    // No file yet: the save would create one, so creating one is the test.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND && canCreateFileIn(directoryOf(path));
}

bool deleteFile(const Text& path) {
    return pathExists(path) && mayReplace(path) && ::DeleteFileW(widePath(path).c_str()) != 0;
}

}  // namespace quorvel
