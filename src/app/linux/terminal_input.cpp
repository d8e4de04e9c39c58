// Standard input and the terminal behind it: a strict conversion by iconv, a line read that a stop
// can end, and termios to keep the typed password off the screen.
#include "app/linux/terminal_input.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/linux/encoding.h"
#include "platform/linux/window_claim_files.h"

namespace quorvel {

namespace {

// No password or account cell is anywhere near this long: a larger input is no line of text.
constexpr std::size_t kLongestLine = 64 * 1024;
// How often a wait for the user looks whether a stop has come; the signal itself is taken by a
// thread of its own and cannot end the read.
constexpr int kStopLookMs = 100;

// Writes the whole text; a terminal that went away costs only the prompt.
void writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0 && errno != EINTR) {
            return;
        }
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

}  // namespace

std::optional<Text> gb18030From(const char* encoding, const Text& bytes) {
    iconv_t cd = ::iconv_open("GB18030", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string output(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());  // iconv's signature, the input is not changed
    std::size_t inLeft = bytes.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // Room for four bytes per input byte is room enough: no sequence grows more.
    const bool converted =
        ::iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        ::iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (!converted) {
        return std::nullopt;
    }
    output.resize(output.size() - outLeft);
    return output;
}

std::optional<Text> readLineFrom(int fd, const std::stop_token& stop) {
    Text line;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kStopLookMs);
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        if (polled < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (polled <= 0) {
            continue;
        }
        // Byte by byte, so that nothing after the line is taken from a shared input.
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            // The end of the input: a last line without its LF still counts.
            return line.empty() ? std::nullopt : std::optional<Text>(line);
        }
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        if (line.size() >= kLongestLine) {
            return std::nullopt;
        }
        line.push_back(byte);
    }
}

TerminalInput::TerminalInput(std::stop_token stop) : stop_(std::move(stop)) {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = ::nl_langinfo(CODESET);
    // Without a locale (cron's, a bare "C") the terminal is still taken for UTF-8, the encoding
    // that the program writes its lines in.
    encoding_ = codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
                        std::strcmp(codeset, "ASCII") == 0
                    ? "UTF-8"
                    : codeset;
}

std::optional<Text> TerminalInput::programText(const Text& typed) {
    return gb18030From(encoding_.c_str(), typed);
}

std::optional<Text> TerminalInput::readPassword(const Text& prompt) {
    termios original{};
    if (::tcgetattr(STDIN_FILENO, &original) != 0) {
        return readLineFrom(STDIN_FILENO, stop_);  // a pipe or a file: nothing to ask
    }
    // The prompt goes to the terminal itself, not to an output that a script may have redirected.
    const int terminal = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    const int promptFd = terminal >= 0 ? terminal : STDERR_FILENO;
    // Silent before the prompt shows: what is typed once it shows is never echoed.
    termios silent = original;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;  // the Enter still moves to the next line
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    writeAll(promptFd, textToUtf8(prompt));
    std::optional<Text> line = readLineFrom(STDIN_FILENO, stop_);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
    if (!line) {
        writeAll(promptFd, "\n");  // the shell's prompt starts on a line of its own
    }
    if (terminal >= 0) {
        ::close(terminal);
    }
    return line;
}

bool TerminalInput::windowHasAccountFile(const Text& accountFile) {
    const Text folder = windowClaimFolder();
    // Without a folder for it no window could claim the file either.
    return !folder.empty() && windowClaimLockHeld(windowClaimKey(folder, accountFile) + ".lock");
}

}  // namespace quorvel
