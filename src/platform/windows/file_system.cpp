// File access on Windows through the wide-character functions: the executable's directory, the
// user's settings folder, and bounded reads that keep other writers out. Saves: file_save.cpp.
#include "platform/file_system.h"

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/windows/file_handles.h"
#include "platform/windows/wide_text.h"

namespace quorvel {

namespace {

// The folder of the program's files among the user's roaming settings, named as the program is.
constexpr char kOwnFolderName[] = "Quorvel";

// Creates each missing folder above the path's last part; one that is there already stays.
void makeFoldersAbove(const std::wstring& path) {
    // The first separator after the drive or the server's share ends a folder that exists.
    for (std::size_t separator = path.find(L'\\', 3); separator != std::wstring::npos;
         separator = path.find(L'\\', separator + 1)) {
        ::CreateDirectoryW(path.substr(0, separator).c_str(), nullptr);
    }
}

constexpr char kAFolder[] = "是一个文件夹";
constexpr char kNotARegularFile[] = "不是普通文件";

// The system's words for the error, in the language of its user interface, without the line end
// that FormatMessage gives; the error's number where it has no words.
Text systemErrorText(DWORD error) {
    wchar_t* words = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring text(words != nullptr ? words : L"", words != nullptr ? length : 0);
    ::LocalFree(words);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    return text.empty() ? "错误 " + std::to_string(error) : textFromWide(text);
}

}  // namespace

HANDLE newCopy(const Text& path, Text& name, DWORD flags) {
    constexpr int kNamesTried = 100;  // a name that exists already is skipped, so often at most
    static LONG counter = 0;
    for (int attempt = 0; attempt < kNamesTried; ++attempt) {
        name = path + kCopyMark + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(::InterlockedIncrement(&counter));
        const HANDLE copy = ::CreateFileW(widePath(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, flags, nullptr);
        if (copy != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return copy;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool canCreateFileIn(const Text& folder) {
    Text name;
    const FileHandle probe(newCopy((folder.empty() ? Text(".") : folder) + "\\quorvel", name,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE));
    return probe.valid();
}

// A Windows copy keeps its files beside itself where it may: the folder is judged by making a file
// there, since neither attributes nor a read-only medium's flags tell what the system allows.
bool mayCreateFilesIn(const Text& folder) {
    return canCreateFileIn(folder);
}

Text userConfigFolder() {
    PWSTR roaming = nullptr;
    const bool known =
        SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming));
    const Text folder = known && roaming != nullptr ? textFromWide(roaming) : Text();
    ::CoTaskMemFree(roaming);  // allocated even when the call fails
    return folder.empty() ? Text() : folder + "\\" + kOwnFolderName;
}

bool makeOwnFolder(const Text& folder) {
    if (folder.empty()) {
        return false;
    }
    const std::wstring wide = widePath(folder);
    makeFoldersAbove(wide);
    ::CreateDirectoryW(wide.c_str(), nullptr);
    return canCreateFileIn(folder);
}

Text runDirectory() {
    // No limit on the path's length: the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return directoryOf(textFromWide(path));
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
    return ::SetCurrentDirectoryW(widePath(folder).c_str()) != 0;
}

FileContent readWholeFile(const Text& path, std::size_t limit) {
    // Others may read the file meanwhile, but nobody may write it.
    const FileHandle file(::CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // No file at all is a file read completely; one held open by another program is not.
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return {{}, true, false, {}};
        }
        // A folder cannot be opened as a file, which Windows tells only as a denied access.
        const DWORD attributes = attributesOf(path);
        const bool folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return {{}, false, false, folder ? Text(kAFolder) : systemErrorText(error)};
    }
    LARGE_INTEGER size{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return {{}, false, false, kNotARegularFile};
    }
    if (!::GetFileSizeEx(file.get(), &size)) {
        return {{}, false, false, systemErrorText(::GetLastError())};
    }
    if (static_cast<unsigned long long>(size.QuadPart) > limit) {
        return {{}, false, true, {}};  // refused by its size: not a byte of it is read
    }
    DWORD readError = ERROR_SUCCESS;
    FileContent content = readUpToTextEnd(
        [&file, &readError](char* chunk, std::size_t room) -> long {
            DWORD read = 0;
            if (::ReadFile(file.get(), chunk, static_cast<DWORD>(room), &read, nullptr)) {
                return static_cast<long>(read);
            }
            readError = ::GetLastError();
            return -1;
        },
        limit);
    if (readError != ERROR_SUCCESS) {
        content.systemReason = systemErrorText(readError);
    }
    return content;
}

// A file's access list can grant others access through groups, inheritance and deny entries in
// any order; no check short of Windows' own access evaluation would be sound, so none is made.
bool othersMayAccess(const Text&) {
    return false;
}

bool pathExists(const Text& path) {
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

std::vector<Text> namesBeginningWith(const Text& path) {
    std::vector<Text> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(widePath(path + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.push_back(textFromWide(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

void removeLeftoverCopies(const Text& path) {
    const Text folder = directoryOf(path);
    const std::wstring wideFolder = folder.empty() ? std::wstring() : widePath(folder) + L"\\";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(widePath(path + kCopyMark + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        // A copy that a running save holds open cannot be deleted, so it stays.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ::DeleteFileW((wideFolder + found.cFileName).c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace quorvel
