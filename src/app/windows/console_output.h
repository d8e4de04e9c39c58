// The headless run's lines on Windows: on the console that the program was started from, or into
// the files and pipes that its standard output and error were handed over as; without either, in
// a message box.
#pragma once

#include <windows.h>

#include "app/headless_update.h"
#include "platform/message_box.h"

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
    // Whether a line goes anywhere: false for a start from Explorer, which hands over no stream
    // and has no console to attach to.
    bool reachesAnyone() const { return out_.handle != nullptr || err_.handle != nullptr; }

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

// The lines of a run that has no console and no streams, for the text that is all its command
// does (the usage, the help): shown in one message box once the run is over.
class MessageBoxOutput final : public HeadlessOutput {
  public:
    void printLine(const Text& line) override { add(line); }
    void printError(const Text& line) override { add(line); }
    // Shows the lines in a box with the default title; returns when the user has closed it.
    void show(MessageIcon icon) const;

  private:
    void add(const Text& line);

    Text text_;
};

}  // namespace quorvel
