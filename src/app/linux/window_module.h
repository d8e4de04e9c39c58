// The window lives in a module of its own ("quorvel-window.so") that the executable loads only when
// it opens the window, so that a run without a window never loads Qt and starts in milliseconds.
#pragma once

namespace quorvel {

// The module's entry: the whole window program, from the Qt application to the shutdown; returns
// the exit code.
using WindowEntry = int (*)(int argc, char** argv);
inline constexpr char kWindowEntryName[] = "quorvelRunWindow";
inline constexpr char kWindowModuleName[] = "quorvel-window.so";

// Loads the module and runs the window. A module that cannot be loaded is the window's failure to
// load: reported on standard error, and the program ends with exit code -1.
int runWindowModule(int argc, char** argv);

}  // namespace quorvel
