// The run without a window that a scheduler starts: "quorvel --update" updates the accounts of
// peizhi.ini that need it, prints one line per account, and tells the outcome by its exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "ddns/endpoints.h"
#include "platform/text.h"

namespace quorvel {

// Where the lines go; each front end writes them in its terminal's encoding. Neither ever
// receives a user name or a password.
class HeadlessOutput {
  public:
    virtual ~HeadlessOutput() = default;
    // One line of the standard output, without its line end.
    virtual void printLine(const Text& line) = 0;
    // One line of the standard error, without its line end.
    virtual void printError(const Text& line) = 0;
    // Whether a line could not be written: for --help and --version, whose text is all they do.
    // An update run's exit code tells the accounts' outcome, whatever became of its lines.
    virtual bool lostALine() const { return false; }
};

enum class HeadlessCommand { Window, Update, ForceUpdate, Help, Version, UsageError };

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

// The command that the arguments after the program's name ask for. In the toolkit's style,
// without any of the program's own options it is the window, unless one of them is an unknown
// "--" option, a usage error like any mix of ours with others.
HeadlessCommand parseHeadlessArguments(const std::vector<Text>& arguments,
                                       ArgumentStyle style = ArgumentStyle::Toolkit);

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsageError = 2;

struct HeadlessSettings {
    Text accountFile;
    Text stateFile;
    // Why the files cannot be kept (see unusableFolderMessage); empty when they can.
    Text filesProblem;
    DdnsEndpoints endpoints;
    Text version;  // as "--version" shows it, and the requests' User-Agent names it
    // The time in seconds since 1970-01-01 UTC; the system's clock when empty.
    std::function<std::int64_t()> clock;
};

// The program's own settings for the command: the account file where the window keeps it, the
// state file beside it, the provider's endpoints. Only an update looks for (and makes) the folder
// of the files: --help and --version touch no file.
HeadlessSettings programSettings(HeadlessCommand command, const Text& version);

// How the run introduces itself to the provider: "Quorvel/<version>", as the provider asks.
Text headlessUserAgent(const Text& version);

// Carries out any command but Window and returns the process's exit code. Once a stop is
// requested, no new request starts, the one in flight ends, and the state of the accounts that
// finished is saved before the run returns.
int runHeadless(HeadlessCommand command, const HeadlessSettings& settings, HeadlessOutput& output,
                std::stop_token stop = {});

}  // namespace quorvel
