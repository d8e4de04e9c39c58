// Standard output and standard error, converted from GBK and flushed line by line, so that a
// scheduler's log shows each account as it finishes.
#include "app/linux/terminal_output.h"

#include <cstdio>

#include "platform/linux/encoding.h"

namespace quorvel {

namespace {

void writeLine(std::FILE* stream, const Text& line) {
    const std::string converted = textToUtf8(line) + "\n";
    std::fwrite(converted.data(), 1, converted.size(), stream);
    std::fflush(stream);
}

}  // namespace

void TerminalOutput::printLine(const Text& line) {
    writeLine(stdout, line);
}

void TerminalOutput::printError(const Text& line) {
    writeLine(stderr, line);
}

}  // namespace quorvel
