// What the program's start-up needs from the platform's window system; each front end implements
// it.
#pragma once

#include "platform/text.h"

namespace quorvel {

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    // Makes this process the one whose window has the account file open, for as long as it runs;
    // a claim that a killed process left never counts. When another process's window has it,
    // asks that window to come to the front and returns false.
    virtual bool claimAccountFile(const Text& accountFile) = 0;
    // Creates the main window invisible, runs its created event, then shows it if it still exists.
    // Returns whether the window could be created.
    virtual bool createMainWindow() = 0;
    virtual bool mainWindowExists() = 0;
    // Sets the quit-on-last-window flag and runs the UI thread's loop until the quit request.
    virtual void runMessageLoop() = 0;
};

}  // namespace quorvel
