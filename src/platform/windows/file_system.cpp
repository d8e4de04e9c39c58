// File access on Windows through the ANSI functions: the executable's directory, bounded reads that
// keep other writers out, and saves that replace the file only once the new one is complete.
#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

namespace quorvel {

namespace {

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
    bool close() {
        const bool closed = ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
        return closed;
    }

  private:
    HANDLE handle_;
};

// WriteFile takes a DWORD count; each call writes at most a megabyte.
constexpr std::size_t kLargestWrite = std::size_t{1} << 20;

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

// The copies that saves write beside the file are named after it with this mark, so that the
// start-up can tell a copy left by a killed save from the user's own files.
constexpr char kCopyMark[] = ".quorvel-save-";

// A new copy beside the file, open for writing and shared with nobody, so that no start-up of
// another instance removes it while it is written. Invalid when none can be made.
HANDLE newCopy(const Text& path, Text& name, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    constexpr int kNamesTried = 100;  // a name that exists already is skipped, so often at most
    static LONG counter = 0;
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        name = path + kCopyMark + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(::InterlockedIncrement(&counter));
        const HANDLE copy =
            ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (copy != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return copy;
        }
    }
    return INVALID_HANDLE_VALUE;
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
            const DWORD attributes = ::GetFileAttributesA(path.c_str());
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

// Why the existing file may not be replaced, or None: it is not read-only, not a folder, and no
// other process holds it open against writers. A file that is not there yet may be created.
WriteFailure refusalOf(const Text& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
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
    // The same open that writing the file in place would need: for writing, shared with nobody.
    const FileHandle probe(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid()) {
        return failureOf(::GetLastError(), path);
    }
    return ::GetFileType(probe.get()) == FILE_TYPE_DISK ? WriteFailure::None
                                                        : WriteFailure::NotAFile;
}

bool mayReplace(const Text& path) {
    return refusalOf(path) == WriteFailure::None;
}

// Whether a file can be made in the folder: one is created there and goes again when closed.
bool canCreateFileIn(const Text& folder) {
    Text name;
    const FileHandle probe(newCopy((folder.empty() ? Text(".") : folder) + "\\quorvel", name,
                                   FILE_FLAG_DELETE_ON_CLOSE));
    return probe.valid();
}

enum class CopyOutcome { Replaced, NoCopy, Vanished, Failed };

// The save through a copy. NoCopy: the folder may not be written. Vanished: the start-up of
// another instance took the closed copy for a leftover in the moment before it was moved. On a
// failure, error holds the system's reason.
CopyOutcome replaceThroughCopy(const Text& path, const Bytes& bytes, DWORD& error) {
    Text name;
    FileHandle copy(newCopy(path, name));
    if (!copy.valid()) {
        error = ::GetLastError();
        return error == ERROR_ACCESS_DENIED ? CopyOutcome::NoCopy : CopyOutcome::Failed;
    }
    bool written = writeAll(copy.get(), bytes) && ::FlushFileBuffers(copy.get());
    error = written ? ERROR_SUCCESS : ::GetLastError();
    written = copy.close() && written;
    if (written && ::MoveFileExA(name.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return CopyOutcome::Replaced;
    }
    if (written) {
        error = ::GetLastError();
    }
    const bool vanished = written && error == ERROR_FILE_NOT_FOUND;
    ::DeleteFileA(name.c_str());
    return vanished ? CopyOutcome::Vanished : CopyOutcome::Failed;
}

// The save where no copy can be made beside the file: the file itself is rewritten, and cut to
// the new length only after the new content is written. Gives the system's error, or
// ERROR_SUCCESS.
DWORD rewriteInPlace(const Text& path, const Bytes& bytes) {
    FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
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

// A Windows copy keeps its files beside itself: the folder is judged by making a file there.
bool mayCreateFilesIn(const Text& folder) {
    return canCreateFileIn(folder);
}

bool mayRewrite(const Text& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

Text userConfigFolder() {
    return {};
}

bool makeOwnFolder(const Text&) {
    return false;  // no settings folder: see userConfigFolder
}

Text runDirectory() {
    Text path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return directoryOf(path);
        }
        path.resize(path.size() * 2);  // the path was cut: ask again with room for it
    }
}

// The last backslash that is a separator: a byte 0x5C that is the second byte of a two-byte GBK
// character belongs to that character.
Text directoryOf(const Text& path) {
    std::size_t separator = Text::npos;
    for (std::size_t i = 0; i < path.size();) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (byte == '\\') {
            separator = i;
        }
        i += characterLength(path, i);
    }
    return separator == Text::npos ? Text() : path.substr(0, separator);
}

bool setCurrentDirectory(const Text& directory) {
    // "C:" alone would name the current folder of drive C, not its root.
    const Text folder = directory.empty() || directory.back() == ':' ? directory + "\\" : directory;
    return ::SetCurrentDirectoryA(folder.c_str()) != 0;
}

FileContent readWholeFile(const Text& path) {
    // Others may read the file meanwhile, but nobody may write it.
    const FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // No file at all is a file read completely; one held open by another program is not.
        const DWORD error = ::GetLastError();
        return {{}, error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND};
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return {};
    }
    return readUpToTextEnd([&file](char* chunk, std::size_t size) -> long {
        DWORD read = 0;
        return ::ReadFile(file.get(), chunk, static_cast<DWORD>(size), &read, nullptr)
                   ? static_cast<long>(read)
                   : -1;
    });
}

WriteFailure replaceFileContent(const Text& path, const Bytes& bytes) {
    const WriteFailure refusal = refusalOf(path);
    if (refusal != WriteFailure::None) {
        return refusal;
    }
    const bool exists = ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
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
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return mayReplace(path);  // a folder that takes no copy still lets it be rewritten
    }
    // No file yet: the save would create one, so creating one is the test.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND && canCreateFileIn(directoryOf(path));
}

bool pathExists(const Text& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool deleteFile(const Text& path) {
    const bool exists = ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    return exists && mayReplace(path) && ::DeleteFileA(path.c_str()) != 0;
}

void removeLeftoverCopies(const Text& path) {
    const Text folder = directoryOf(path);
    WIN32_FIND_DATAA found{};
    const HANDLE search = ::FindFirstFileA((path + kCopyMark + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // A copy that a running save holds open cannot be deleted, so it stays.
        const Text name = folder.empty() ? Text(found.cFileName) : folder + "\\" + found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ::DeleteFileA(name.c_str());
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

}  // namespace quorvel
