// Ending the process at once, without exit routines, destructors or waiting for worker threads;
// and the line a process that has no window left writes to standard error.
#pragma once

#include "platform/text.h"

namespace quorvel {

// Writes the line, converted for the terminal or console, to standard error where there is one.
void writeErrorLine(const Text& line);

// Flushes standard output and error, then ends the process with the code.
[[noreturn]] void endProcessAtOnce(int exitCode);

}  // namespace quorvel
