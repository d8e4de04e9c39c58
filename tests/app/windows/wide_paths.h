// Files and programs of the Windows process tests by their paths in GB18030, as the program's
// texts and this build's literals hold them: through the wide-character functions, so that a
// folder's name may hold any character.
#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"
#include "support/windows/process_start.h"

namespace quorvel::test {

inline std::string readPath(const std::string& path) {
    // Beside any other program that has it open, an editor writing it included.
    const HANDLE file = ::CreateFileW(wideFromText(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (file != INVALID_HANDLE_VALUE && ::ReadFile(file, chunk, sizeof chunk, &read, nullptr) &&
           read > 0) {
        bytes.append(chunk, read);
    }
    ::CloseHandle(file);
    return bytes;
}
inline bool pathIsThere(const std::string& path) {
    return ::GetFileAttributesW(wideFromText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
inline void writePath(const std::string& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(wideFromText(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// CreateProcessW for a program and command line in GB18030, tried as often as startProcess tries;
// the environment block stays in the ANSI code page.
inline bool startWide(const std::string& program, const std::string& commandLine,
                      bool inheritHandles, DWORD flags, void* environment,
                      const STARTUPINFOA& ansiStartup, PROCESS_INFORMATION& process,
                      std::string& why) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = ansiStartup.dwFlags;
    startup.wShowWindow = ansiStartup.wShowWindow;
    startup.hStdInput = ansiStartup.hStdInput;
    startup.hStdOutput = ansiStartup.hStdOutput;
    startup.hStdError = ansiStartup.hStdError;
    const std::wstring wideProgram = wideFromText(program);
    DWORD error = 0;
    for (int attempt = 0; attempt < kProcessStartAttempts; ++attempt) {
        std::wstring line = wideFromText(commandLine);  // CreateProcessW may write into it
        if (::CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr,
                             inheritHandles ? TRUE : FALSE, flags, environment, nullptr, &startup,
                             &process)) {
            return true;
        }
        error = ::GetLastError();
        ::Sleep(100);
    }
    why = "CreateProcessW failed " + std::to_string(kProcessStartAttempts) +
          " times, the last with error " + std::to_string(error);
    return false;
}

}  // namespace quorvel::test
