// The command line: which command the arguments after the program's name ask for.
#include "app/command_line.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace quorvel {

namespace {

struct CommandOption {
    const char* spelling;
    HeadlessCommand command;
    std::size_t fewestOperands;
    std::size_t mostOperands;
};

constexpr CommandOption kCommands[] = {
    {"--update", HeadlessCommand::Update, 0, 0}, {"--status", HeadlessCommand::Status, 0, 0},
    {"--add", HeadlessCommand::Add, 2, 3},       {"--remove", HeadlessCommand::Remove, 1, 2},
    {"--list", HeadlessCommand::List, 0, 0},     {"--help", HeadlessCommand::Help, 0, 0},
    {"-h", HeadlessCommand::Help, 0, 0},         {"--version", HeadlessCommand::Version, 0, 0},
    {"-V", HeadlessCommand::Version, 0, 0},      {"--watch", HeadlessCommand::Watch, 0, 0},
};

constexpr const char* kModifiers[] = {"--force", "-v", "--verbose", "--interval"};

const CommandOption* commandOption(const Text& argument) {
    for (const CommandOption& option : kCommands) {
        if (argument == option.spelling) {
            return &option;
        }
    }
    return nullptr;
}

bool isModifier(const Text& argument) {
    return std::any_of(std::begin(kModifiers), std::end(kModifiers),
                       [&](const char* modifier) { return argument == modifier; });
}

// The program's own options; any other argument is the window's toolkit's (-platform, -style, a
// session manager's -session), unless it looks like one of ours misspelt.
bool isOwnOption(const Text& argument) {
    return commandOption(argument) != nullptr || isModifier(argument);
}

CommandLine usageError(Text problem) {
    CommandLine line;
    line.command = HeadlessCommand::UsageError;
    line.problem = std::move(problem);
    return line;
}

// Names the refused argument: an option as typed; any other word by its place only, since it may
// be a password typed in the wrong place, and the error may go to a scheduler's log or mail.
Text refusedArgument(const std::vector<Text>& arguments, std::size_t index) {
    const Text& argument = arguments[index];
    if (argument.starts_with("-")) {
        return "无法识别的参数: " + argument;
    }
    return "无法识别的参数: 第 " + std::to_string(index + 1) + " 个 (" +
           (argument.empty() ? Text("空的") : Text("不是选项; 为保护密码, 不显示其内容")) + ")";
}

// Explorer's ways of starting the program, which no toolkit or option parser knows: "/?" as cmd's
// commands take it, and the path of a file dropped onto the program's icon.
CommandLine parseWindowsArguments(const std::vector<Text>& arguments) {
    CommandLine line;
    if (arguments.size() == 1 && arguments[0] == "/?") {
        line.command = HeadlessCommand::Help;
    } else if (arguments.size() == 1 && !arguments[0].empty() && pathExists(arguments[0])) {
        line.command = HeadlessCommand::Window;
    } else if (!arguments.empty()) {
        const bool oneWord = arguments.size() == 1 && !arguments[0].starts_with("-");
        return usageError(refusedArgument(arguments, arguments.size() == 1 ? 0 : 1) +
                          (oneWord ? Text(": 不是存在的文件或文件夹") : Text()));
    }
    return line;
}

// The usage of a command given the wrong number of operands.
Text operandsProblem(const CommandOption& option) {
    if (option.command == HeadlessCommand::Add) {
        return "用法: quorvel --add 域名 用户名 [IP]";
    }
    if (option.command == HeadlessCommand::Remove) {
        return "用法: quorvel --remove 域名 [用户名]";
    }
    return Text(option.spelling) + " 不带其他参数";
}

// The minutes that follow --interval: a whole number within the bounds, in plain digits.
std::optional<int> intervalMinutesOf(const Text& word) {
    if (word.empty() || word.size() > 6 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int minutes = std::stoi(word);
    if (minutes < kFewestIntervalMinutes || minutes > kMostIntervalMinutes) {
        return std::nullopt;
    }
    return minutes;
}

// Our options, each at most once, with one command; anything else is refused by name, so that
// nothing runs half understood.
CommandLine parseOwnOptions(const std::vector<Text>& arguments) {
    const CommandOption* command = nullptr;
    std::optional<Text> force;
    std::optional<Text> verbose;
    std::optional<int> interval;
    std::vector<Text> operands;
    std::vector<std::size_t> operandPlaces;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const Text& argument = arguments[index];
        if (const CommandOption* option = commandOption(argument)) {
            if (command != nullptr) {
                return usageError("多余的参数: " + argument + " (已有 " + command->spelling + ")");
            }
            command = option;
        } else if (argument == "--force") {
            if (force) {
                return usageError("多余的参数: " + argument);
            }
            force = argument;
        } else if (argument == "-v" || argument == "--verbose") {
            if (verbose) {
                return usageError("多余的参数: " + argument);
            }
            verbose = argument;
        } else if (argument == "--interval") {
            if (interval) {
                return usageError("多余的参数: " + argument);
            }
            // The minutes are no secret: they may be named as typed.
            interval = index + 1 < arguments.size() ? intervalMinutesOf(arguments[index + 1])
                                                    : std::nullopt;
            if (!interval) {
                return usageError("--interval 后须是分钟数: 至少为 1 的整数, 至多一周");
            }
            ++index;
        } else if (command != nullptr && command->mostOperands > 0 && !argument.starts_with("-")) {
            operands.push_back(argument);
            operandPlaces.push_back(index);
        } else {
            return usageError(refusedArgument(arguments, index));
        }
    }
    const bool update = command != nullptr && command->command == HeadlessCommand::Update;
    const bool watch = command != nullptr && command->command == HeadlessCommand::Watch;
    if (force && !update) {
        return usageError(*force + " 只能与 --update 同用");
    }
    if (verbose && !update && !watch) {
        return usageError(*verbose + " 只能与 --update 或 --watch 同用");
    }
    if (interval && !watch) {
        return usageError("--interval 只能与 --watch 同用");
    }
    if (command == nullptr) {
        return usageError("缺少命令");  // not reached: a modifier alone is refused above
    }
    if (operands.size() > command->mostOperands) {
        return usageError(refusedArgument(arguments, operandPlaces[command->mostOperands]) + "; " +
                          operandsProblem(*command));
    }
    if (operands.size() < command->fewestOperands) {
        return usageError(operandsProblem(*command));
    }
    CommandLine line;
    line.command = update && force ? HeadlessCommand::ForceUpdate : command->command;
    line.verbose = verbose.has_value();
    if (interval) {
        line.intervalMinutes = *interval;
    }
    line.operands = std::move(operands);
    return line;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<Text>& arguments, ArgumentStyle style) {
    if (std::any_of(arguments.begin(), arguments.end(), isOwnOption)) {
        return parseOwnOptions(arguments);
    }
    if (style == ArgumentStyle::Windows) {
        return parseWindowsArguments(arguments);
    }
    const auto unknownLongOption =
        std::find_if(arguments.begin(), arguments.end(),
                     [](const Text& argument) { return argument.starts_with("--"); });
    if (unknownLongOption != arguments.end()) {
        return usageError(refusedArgument(
            arguments, static_cast<std::size_t>(unknownLongOption - arguments.begin())));
    }
    return {};
}

}  // namespace quorvel
