// Starting a program from a Windows test: CreateProcessW, tried again when a start fails outright,
// with the reason kept for the test's message.
#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace quorvel::test {

// Wine: a child process was once seen in CI to fail within milliseconds, before its test body ran
// and with nothing printed, on a start that succeeds hundreds of times in a row here. Another try
// starts it; only a start that fails every time counts as the test's failure.
inline constexpr int kProcessStartAttempts = 3;

// CreateProcessW for a program and command line in GB18030, so that any folder name reaches the
// system, with the same arguments on each try; the environment block stays in the ANSI code page.
// On failure `why` says what went wrong.
inline bool startProcess(const std::string& program, const std::string& commandLine,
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
