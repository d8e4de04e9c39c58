// The window lives in a module of its own ("quorvel-window.so") that the executable loads only when
// it opens the window, so that a run without a window never loads Qt and starts in milliseconds.
#pragma once

namespace quorvel {

// The module's entry: the whole window program, from the Qt application to the shutdown; returns
// the exit code. The module calls the program's core, which the program exports.
using WindowEntry = int (*)(int argc, char** argv);
inline constexpr char kWindowEntryName[] = "quorvelRunWindow";
inline constexpr char kWindowModuleName[] = "quorvel-window.so";
// The module's build, which must be the program's own: an entry of another build may take other
// arguments, so it is never called.
inline constexpr char kWindowBuildIdName[] = "quorvelWindowBuildId";

// Loads the module and runs the window. A module that is missing, cannot be loaded or is of
// another build is reported where a user who started the program from a menu sees it (a desktop
// notification or a small window, when the tools for them are there) and on standard error; the
// program then ends with exit code 1.
int runWindowModule(int argc, char** argv);

}  // namespace quorvel
