// The command line: which command the arguments after the program's name ask for.
#include <algorithm>

#include "app/headless_update.h"
#include "platform/file_system.h"

namespace quorvel {

namespace {

// The program's own options; any other argument is the window's toolkit's (-platform, -style, a
// session manager's -session), unless it looks like one of ours misspelt.
bool isOwnOption(const Text& argument) {
    return argument == "--update" || argument == "--force" || argument == "--help" ||
           argument == "-h" || argument == "--version";
}

// Explorer's ways of starting the program, which no toolkit or option parser knows: "/?" as cmd's
// commands take it, and the path of a file dropped onto the program's icon.
HeadlessCommand parseWindowsArguments(const std::vector<Text>& arguments) {
    if (arguments.size() == 1 && arguments[0] == "/?") {
        return HeadlessCommand::Help;
    }
    if (arguments.size() == 1 && !isOwnOption(arguments[0]) && !arguments[0].empty() &&
        pathExists(arguments[0])) {
        return HeadlessCommand::Window;
    }
    return arguments.empty() ? HeadlessCommand::Window : HeadlessCommand::UsageError;
}

}  // namespace

HeadlessCommand parseHeadlessArguments(const std::vector<Text>& arguments, ArgumentStyle style) {
    const bool anyOwn = std::any_of(arguments.begin(), arguments.end(), isOwnOption);
    if (!anyOwn && style == ArgumentStyle::Windows) {
        return parseWindowsArguments(arguments);
    }
    if (!anyOwn) {
        const bool unknownLongOption =
            std::any_of(arguments.begin(), arguments.end(),
                        [](const Text& argument) { return argument.starts_with("--"); });
        return unknownLongOption ? HeadlessCommand::UsageError : HeadlessCommand::Window;
    }
    if (arguments.size() == 1) {
        if (arguments[0] == "--update") {
            return HeadlessCommand::Update;
        }
        if (arguments[0] == "--help" || arguments[0] == "-h") {
            return HeadlessCommand::Help;
        }
        if (arguments[0] == "--version") {
            return HeadlessCommand::Version;
        }
    }
    if (arguments.size() == 2 && ((arguments[0] == "--update" && arguments[1] == "--force") ||
                                  (arguments[0] == "--force" && arguments[1] == "--update"))) {
        return HeadlessCommand::ForceUpdate;
    }
    // One of ours with anything else: refused whole, so that nothing runs half understood.
    return HeadlessCommand::UsageError;
}

}  // namespace quorvel
