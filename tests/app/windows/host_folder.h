// The Linux host beneath Wine, for the Windows process tests: a folder's host path, shell commands
// run on the host, and a read-only bind mount (read-only even for root, who may make it).
#pragma once

#include "app/windows/process_harness.h"

namespace quorvel::test {

// The host's path of a folder named in GB18030, in UTF-16. Wine: wine_get_unix_file_name gives it
// in UTF-8.
inline std::wstring hostPathOf(const std::string& folder) {
    using ToUnix = char* (*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* unixPath = toUnix == nullptr ? nullptr : toUnix(wideFromText(folder).c_str());
    if (unixPath == nullptr) {
        return {};
    }
    std::wstring path(std::strlen(unixPath) + 1, L'\0');
    path.resize(
        static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, unixPath, -1, path.data(),
                                                       static_cast<int>(path.size())) -
                                 1));
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return path;
}

// Runs a shell script on the host with QUORVEL_FOLDER set to the folder, and gives its exit code;
// -1 when it did not run. Wine: a program of the host starts as a Windows program would, but its
// exit code does not come back, so the script leaves it in a file.
inline int runOnHost(const std::string& script, const std::wstring& folder) {
    const TempDir results;
    const std::string result = results.path() + "\\code";
    const std::wstring hostResult = hostPathOf(results.path()) + L"/code";
    ::SetEnvironmentVariableW(L"QUORVEL_FOLDER", folder.c_str());
    ::SetEnvironmentVariableW(L"QUORVEL_RESULT", hostResult.c_str());
    std::string command = "/bin/sh -c \"" + script +
                          "; echo $? > \\\"$QUORVEL_RESULT.new\\\"; mv \\\"$QUORVEL_RESULT.new\\\" "
                          "\\\"$QUORVEL_RESULT\\\"\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return -1;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (!waitFor([&] { return ::GetFileAttributesA(result.c_str()) != INVALID_FILE_ATTRIBUTES; })) {
        return -1;
    }
    return std::stoi(readFileBytes(result));
}

// A read-only bind mount of a folder over itself, until unmounted or destroyed.
class ReadOnlyFolder {
  public:
    ~ReadOnlyFolder() { unmount(); }
    ReadOnlyFolder() = default;
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Empty when the folder is read-only now, else why it could not be made so.
    std::string mount(const std::string& folder) {
        folder_ = hostPathOf(folder);
        if (folder_.empty()) {
            return "the host's path of the folder is not known";
        }
        if (runOnHost("test $(id -u) = 0", folder_) != 0) {
            return "only root may mount a folder here";
        }
        mounted_ =
            runOnHost("mount --bind \\\"$QUORVEL_FOLDER\\\" \\\"$QUORVEL_FOLDER\\\"", folder_) == 0;
        if (!mounted_) {
            return "mount --bind failed (no CAP_SYS_ADMIN here)";
        }
        if (runOnHost("mount -o remount,ro,bind \\\"$QUORVEL_FOLDER\\\"", folder_) != 0) {
            return "the remount as read-only failed";
        }
        return "";
    }
    void unmount() {
        if (mounted_) {
            runOnHost("umount -l \\\"$QUORVEL_FOLDER\\\"", folder_);
            mounted_ = false;
        }
    }

  private:
    std::wstring folder_;
    bool mounted_ = false;
};

}  // namespace quorvel::test
