// The headless run's lines on Windows: on the console that the program was started from, or into
// the files and pipes that its standard output and error were handed over as.
#pragma once

#include <windows.h>

#include "app/headless_update.h"

namespace quorvel {

class ConsoleOutput final : public HeadlessOutput {
  public:
    // Takes the standard handles as they were handed over; a stream that was handed none goes to
    // the parent's console, which it attaches to (a GUI-subsystem program has none of its own).
    ConsoleOutput();
    ~ConsoleOutput() override;
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    void printLine(const Text& line) override;
    void printError(const Text& line) override;
    bool lostALine() const override { return lost_; }

  private:
    struct Stream {
        HANDLE handle = nullptr;  // null: the line goes nowhere
        bool console = false;     // a console takes UTF-16, a file or pipe bytes
    };

    // False when the line was handed somewhere and did not get there.
    bool write(const Stream& stream, const Text& line) const;

    Stream out_;
    Stream err_;
    HANDLE consoleOutput_ = INVALID_HANDLE_VALUE;  // opened here, closed here
    UINT codePage_ = CP_ACP;                       // of the bytes to a file or pipe
    bool lost_ = false;
};

}  // namespace quorvel
