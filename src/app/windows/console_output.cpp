// Console lines in UTF-16, file and pipe lines in the console's code page; every line is written
// with one system call, so each account's line is out as soon as it is known. Paths hold any
// character (GB18030 carries what GBK lacks), so the texts are converted as the widgets' are.
#include "app/windows/console_output.h"

#include <string>

#include "platform/windows/wide_text.h"

namespace quorvel {

namespace {

constexpr char kLineEnd[] = "\r\n";

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != FALSE;
}

// A handle that was handed over: a console, a file, a pipe or a device such as NUL.
bool isUsable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

// The text in the code page; a character that the code page lacks becomes its default
// character.
std::string textToCodePage(const Text& text, UINT codePage) {
    const std::wstring wide = wideFromText(text);
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace

ConsoleOutput::ConsoleOutput() {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    out_ = {isUsable(out) ? out : nullptr, isUsable(out) && isConsole(out)};
    err_ = {isUsable(err) ? err : nullptr, isUsable(err) && isConsole(err)};
    // Attached even when both streams were redirected, so that the bytes follow the code page of
    // the console that the user reads them in. Wine: hands a GUI child its parent's console
    // already, so attaching fails there, but CONOUT$ opens that console all the same.
    ::AttachConsole(ATTACH_PARENT_PROCESS);
    consoleOutput_ =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (consoleOutput_ != INVALID_HANDLE_VALUE) {
        for (Stream* stream : {&out_, &err_}) {
            if (stream->handle == nullptr) {
                *stream = {consoleOutput_, true};
            }
        }
    }
    // Bytes in the code page of the console they were started from; without one, the ANSI code
    // page, which Notepad and the system's other ANSI programs read.
    const UINT consoleCodePage = ::GetConsoleOutputCP();
    codePage_ = consoleCodePage != 0 ? consoleCodePage : ::GetACP();
}

ConsoleOutput::~ConsoleOutput() {
    if (consoleOutput_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(consoleOutput_);
    }
}

void ConsoleOutput::printLine(const Text& line) {
    lost_ = !write(out_, line) || lost_;
}

void ConsoleOutput::printError(const Text& line) {
    lost_ = !write(err_, line) || lost_;
}

// A write that fails (a pipe whose reader has gone) loses only that line: the run goes on, and
// its exit code still tells the outcome.
bool ConsoleOutput::write(const Stream& stream, const Text& line) const {
    if (stream.handle == nullptr) {
        return true;  // handed nothing and no console to show it: nowhere to lose it
    }
    DWORD written = 0;
    if (stream.console) {
        const std::wstring wide = wideFromText(line + kLineEnd);
        return ::WriteConsoleW(stream.handle, wide.data(), static_cast<DWORD>(wide.size()),
                               &written, nullptr) &&
               written == wide.size();
    }
    const std::string bytes = textToCodePage(line + kLineEnd, codePage_);
    return ::WriteFile(stream.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

void MessageBoxOutput::add(const Text& line) {
    text_ += text_.empty() ? line : kLineEnd + line;
}

void MessageBoxOutput::show(MessageIcon icon) const {
    showMessageBox(text_, "", icon);
}

}  // namespace quorvel
