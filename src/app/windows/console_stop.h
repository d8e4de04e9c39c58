// Ctrl+C, Ctrl+Break and the closing of the console during the headless run on Windows: the run
// is asked to stop, saves what finished, and the program then ends as one that Ctrl+C ended
// (STATUS_CONTROL_C_EXIT), which is what cmd and a batch file expect of an interrupted program.
#pragma once

#include <stop_token>

namespace quorvel {

class ConsoleStop {
  public:
    // From now on the console's control events stop the run instead of ending the process.
    ConsoleStop();
    ~ConsoleStop();
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;

    // Stopped once a control event has come.
    std::stop_token stopToken() const;

    // When a control event has come, ends the process as Ctrl+C would have; returns otherwise.
    void endAsInterruptedIfStopped() const;
};

}  // namespace quorvel
