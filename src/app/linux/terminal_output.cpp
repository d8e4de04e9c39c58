// Standard output and standard error, converted from GBK and flushed line by line, so that a
// scheduler's log shows each account as it finishes.
#include "app/linux/terminal_output.h"

#include <cstdio>

#include "platform/linux/encoding.h"

namespace quorvel {

namespace {

// False when the line did not reach the stream's file: a full disk, a reader that has gone.
bool writeLine(std::FILE* stream, const Text& line) {
    const std::string converted = textToUtf8(line) + "\n";
    const bool written =
        std::fwrite(converted.data(), 1, converted.size(), stream) == converted.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace

void TerminalOutput::printLine(const Text& line) {
    lost_ = !writeLine(stdout, line) || lost_;
}

void TerminalOutput::printError(const Text& line) {
    lost_ = !writeLine(stderr, line) || lost_;
}

}  // namespace quorvel
