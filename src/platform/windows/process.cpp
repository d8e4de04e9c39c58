// Ending the process at once on Windows, and the error line of a process without a window.
#include "platform/process.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/wide_text.h"

namespace quorvel {

namespace {

bool isHandedOver(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != FALSE;
}

// The line in the code page of the console the program was started from, or, without one, the
// ANSI code page, as a file or pipe takes it.
std::string bytesForFile(const Text& line) {
    const std::wstring wide = wideFromText(line);
    const UINT consoleCodePage = ::GetConsoleOutputCP();
    const UINT codePage = consoleCodePage != 0 ? consoleCodePage : ::GetACP();
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace

void writeErrorLine(const Text& line) {
    const Text text = line + "\r\n";
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    HANDLE console = INVALID_HANDLE_VALUE;
    if (!isHandedOver(error)) {
        // A program of the GUI subsystem has no standard error of its own: the console it was
        // started from, if any, is where the user looks.
        ::AttachConsole(ATTACH_PARENT_PROCESS);
        console =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console == INVALID_HANDLE_VALUE) {
            return;  // nobody can read it
        }
        error = console;
    }
    DWORD written = 0;
    if (isConsole(error)) {
        const std::wstring wide = wideFromText(text);
        ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        const std::string bytes = bytesForFile(text);
        ::WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    if (console != INVALID_HANDLE_VALUE) {
        ::CloseHandle(console);
    }
}

void endProcessAtOnce(int exitCode) {
    std::fflush(nullptr);
    // Terminating, rather than exiting, neither waits for a worker that sits in a network call
    // nor runs the libraries' detach routines under it.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(exitCode));
    ::ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace quorvel
