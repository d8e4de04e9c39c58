// The password from a pipe, a file or the console, and the claim on the account file.
#include "app/windows/console_input.h"

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace quorvel {

namespace {

// No password or account cell is anywhere near this long: a larger input is no line of text.
constexpr std::size_t kLongestLine = 64 * 1024;

bool isUsable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void dropLineEnd(std::wstring& line) {
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) {
        line.pop_back();
    }
}

// One line of a pipe or file, byte by byte so that nothing after it is taken, in the code page of
// the console that the program was started from (the ANSI code page without one).
std::optional<Text> readLineOfBytes(HANDLE input) {
    std::string bytes;
    bool ended = false;
    for (;;) {
        char byte = 0;
        DWORD count = 0;
        if (!::ReadFile(input, &byte, 1, &count, nullptr) || count == 0) {
            ended = true;  // the end of the input (a broken pipe is its end too)
            break;
        }
        if (byte == '\n') {
            break;
        }
        if (bytes.size() >= kLongestLine) {
            return std::nullopt;
        }
        bytes.push_back(byte);
    }
    if (ended && bytes.empty()) {
        return std::nullopt;
    }
    if (!bytes.empty() && bytes.back() == '\r') {
        bytes.pop_back();
    }
    const UINT consoleCodePage = ::GetConsoleCP();
    const UINT codePage = consoleCodePage != 0 ? consoleCodePage : ::GetACP();
    const int size = static_cast<int>(bytes.size());
    const int length =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        return bytes.empty() ? std::optional<Text>(Text()) : std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return textFromWide(wide);
}

// One line typed on the console with its echo off; Ctrl+C ends the read with nothing.
std::optional<Text> readLineOfConsole(HANDLE input, DWORD mode, const Text& prompt) {
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    const auto show = [screen](const std::wstring& text) {
        DWORD written = 0;
        if (isUsable(screen)) {
            ::WriteConsoleW(screen, text.data(), static_cast<DWORD>(text.size()), &written,
                            nullptr);
        }
    };
    // Silent before the prompt shows: what is typed once it shows is never echoed.
    ::SetConsoleMode(input, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                                ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    show(wideFromText(prompt));
    std::wstring line;
    bool complete = false;
    while (!complete && line.size() < kLongestLine) {
        wchar_t chunk[256];
        DWORD count = 0;
        if (!::ReadConsoleW(input, chunk, 256, &count, nullptr) || count == 0) {
            break;
        }
        line.append(chunk, count);
        complete = line.find(L'\n') != std::wstring::npos;
    }
    ::SetConsoleMode(input, mode);
    show(L"\r\n");  // the Enter that was not echoed
    if (isUsable(screen)) {
        ::CloseHandle(screen);
    }
    if (!complete) {
        return std::nullopt;
    }
    line.resize(line.find(L'\n'));
    dropLineEnd(line);
    return textFromWide(line);
}

}  // namespace

std::optional<Text> ConsoleInput::readPassword(const Text& prompt) {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (!isUsable(input)) {
        // Typed at cmd, the program (a GUI one) is handed no standard input: the console it was
        // started from is the user's keyboard.
        opened =
            ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        input = opened;
    }
    if (!isUsable(input)) {
        return std::nullopt;
    }
    DWORD mode = 0;
    std::optional<Text> line = ::GetConsoleMode(input, &mode)
                                   ? readLineOfConsole(input, mode, prompt)
                                   : readLineOfBytes(input);
    if (isUsable(opened)) {
        ::CloseHandle(opened);
    }
    return line;
}

bool ConsoleInput::windowHasAccountFile(const Text& accountFile) {
    // The window's own claim, taken once and held until the command ends: a window that starts
    // meanwhile brings none forward and ends, as it does for another window.
    claimed_ = claimed_ || claim_.claim(accountFile);
    return !claimed_;
}

}  // namespace quorvel
