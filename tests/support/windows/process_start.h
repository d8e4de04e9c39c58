// Starting a program from a Windows test: CreateProcessA, tried again when a start fails outright,
// with the reason kept for the test's message.
#pragma once

#include <windows.h>

#include <string>

namespace quorvel::test {

// Wine: a child process was once seen in CI to fail within milliseconds, before its test body ran
// and with nothing printed, on a start that succeeds hundreds of times in a row here. Another try
// starts it; only a start that fails every time counts as the test's failure.
inline constexpr int kProcessStartAttempts = 3;

// CreateProcessA with the same arguments on each try. On failure `why` says what went wrong.
inline bool startProcess(const std::string& program, std::string commandLine, bool inheritHandles,
                         DWORD flags, void* environment, STARTUPINFOA& startup,
                         PROCESS_INFORMATION& process, std::string& why) {
    DWORD error = 0;
    for (int attempt = 0; attempt < kProcessStartAttempts; ++attempt) {
        // CreateProcessA may write into the command line, so each try gets a fresh copy.
        std::string line = commandLine;
        if (::CreateProcessA(program.c_str(), line.data(), nullptr, nullptr,
                             inheritHandles ? TRUE : FALSE, flags, environment, nullptr, &startup,
                             &process)) {
            return true;
        }
        error = ::GetLastError();
        ::Sleep(100);
    }
    why = "CreateProcessA failed " + std::to_string(kProcessStartAttempts) +
          " times, the last with error " + std::to_string(error);
    return false;
}

}  // namespace quorvel::test
