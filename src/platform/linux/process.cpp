// Ending the process, and its error lines, on POSIX systems.
#include "platform/process.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/linux/encoding.h"

namespace quorvel {

void writeErrorLine(const Text& line) {
    const std::string text = textToUtf8(line) + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void endProcessAtOnce(int exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(exitCode);
}

}  // namespace quorvel
