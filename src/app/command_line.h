// The command line: which command the arguments after the program's name ask for, with its
// modifiers and operands, or which argument was refused and why.
#pragma once

#include <vector>

#include "platform/text.h"

namespace quorvel {

enum class HeadlessCommand {
    Window,
    Update,
    ForceUpdate,
    Watch,
    Status,
    Add,
    Remove,
    List,
    Help,
    Version,
    UsageError,
};

// Whose conventions the command line follows beside the program's own options.
enum class ArgumentStyle {
    // The window's toolkit takes the arguments that are none of ours (-platform, -style,
    // -session).
    Toolkit,
    // Windows: "/?" asks for the help, and a single argument naming a file or folder that exists
    // is what Explorer passes for one dropped onto the program, which opens the window and
    // ignores it. Any other argument is a usage error: no toolkit takes it.
    Windows,
};

// The bounds of --interval: a minute at least, a week at most.
inline constexpr int kFewestIntervalMinutes = 1;
inline constexpr int kMostIntervalMinutes = 7 * 24 * 60;

struct CommandLine {
    HeadlessCommand command = HeadlessCommand::Window;
    // --update, --watch: a line for every account, the unchanged ones too.
    bool verbose = false;
    // --watch: minutes between two runs when no event asks for one sooner (--interval).
    int intervalMinutes = 5;
    // --add DOMAIN USER [IP], --remove DOMAIN [USER]: as typed, in the terminal's encoding.
    std::vector<Text> operands;
    // A usage error's reason, naming the argument refused.
    Text problem;
};

// The command that the arguments after the program's name ask for. In the toolkit's style,
// without any of the program's own options it is the window, unless one of them is an unknown
// "--" option, a usage error like any mix of ours with others.
CommandLine parseCommandLine(const std::vector<Text>& arguments,
                             ArgumentStyle style = ArgumentStyle::Toolkit);

}  // namespace quorvel
