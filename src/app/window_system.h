// What the program's start-up needs from the platform's window system; each front end implements
// it.
#pragma once

namespace quorvel {

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    // Creates the main window invisible, runs its created event, then shows it if it still exists.
    // Returns whether the window could be created.
    virtual bool createMainWindow() = 0;
    virtual bool mainWindowExists() = 0;
    // Sets the quit-on-last-window flag and runs the UI thread's loop until the quit request.
    virtual void runMessageLoop() = 0;
};

}  // namespace quorvel
