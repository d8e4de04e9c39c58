// "quorvel --watch" on Linux: the claim, the signals, the event source and the loop.
#pragma once

#include "app/command_line.h"

namespace quorvel {

// Runs the watch until SIGTERM, SIGINT or SIGHUP and returns the process's exit code: 0 when it
// ended so, 1 when another watch serves the account file or none can be told apart from it.
int runLinuxWatch(const CommandLine& commandLine);

}  // namespace quorvel
