// The program's start-up and shutdown order, its exit routines, and its process-wide state.
#pragma once

#include "platform/text.h"

namespace quorvel {

class WindowSystem;

using ExitRoutine = void (*)();
// Appends the routine to the exit routines unless it is there already.
void registerExitRoutine(ExitRoutine routine);
// Runs the exit routines in the order they were added, then empties the list.
void runExitRoutines();
// The program's exit routine: releases publicIpText.
void onExit();

inline constexpr char kMainWindowFailedMessage[] = "载入启动窗口失败";
inline constexpr char kFatalErrorTitle[] = "错误";
// The fatal error box's text for a message.
Text fatalErrorText(const Text& message);
// Shows the fatal error box, then ends the process with exit code -1; exit routines do not run.
[[noreturn]] void reportFatalError(const Text& message);

// Why the accounts could not be saved at a close that no one could be asked about (the session's
// end, a signal); empty when they were saved.
extern Text unsavedAtClose;
inline constexpr int kExitNotSaved = 1;

// The start-up sequence, the message loop, and the exit code of the close: 0, or kExitNotSaved
// when unsavedAtClose tells why the accounts were lost, which goes to standard error. A start on
// an account file that another process's window has open brings that window to the front and
// ends with 0.
int startProgram(WindowSystem& windowSystem);

// The shutdown that follows: runs the exit routines and aborts every fetch in flight. A worker
// that still runs then could touch what the return from main destroys, so the process ends at once
// with the code; otherwise the code is returned for main to return.
int finishProgram(int exitCode);

}  // namespace quorvel
