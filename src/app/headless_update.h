// The run without a window that a scheduler starts: "quorvel --update" updates the accounts of
// peizhi.ini that need it, prints a line for each account that was sent, failed, is held or paused
// (for every account with -v), and tells the outcome by its exit code.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "app/command_line.h"
#include "app/headless_input.h"
#include "ddns/endpoints.h"
#include "platform/text.h"

namespace quorvel {

// Where the lines go; each front end writes them in its terminal's encoding. Neither ever
// receives a password, nor a user name but in the lines of --status, which name each account.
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

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsageError = 2;

struct HeadlessSettings {
    Text accountFile;
    // Where the account commands save the accounts: the account file, unless it is read from a
    // file beside the program that cannot be replaced (see FilesFolder). Empty: accountFile.
    Text savedAccountFile;
    Text stateFile;
    // Why the files cannot be kept (see unusableFolderMessage); empty when they can.
    Text filesProblem;
    DdnsEndpoints endpoints;
    Text version;  // as "--version" shows it, and the requests' User-Agent names it
    // The time in seconds since 1970-01-01 UTC; the system's clock when empty.
    std::function<std::int64_t()> clock;
    // Seconds east of UTC of the user's time zone at a moment (seconds since 1970-01-01 UTC), for
    // the times that --status shows; UTC when empty.
    std::function<std::int64_t(std::int64_t)> localOffset;
};

// The program's own settings for the command: the account file where the window keeps it, the
// state file beside it, the provider's endpoints, the user's time zone. Only the commands that
// change the files make their folder; --help (which names the account file) and --status find it
// without making it, and --version touches no file.
HeadlessSettings programSettings(HeadlessCommand command, const Text& version);

// How the run introduces itself to the provider: "Quorvel/<version>", as the provider asks.
Text headlessUserAgent(const Text& version);

// Carries out any command but Window and returns the process's exit code. Once a stop is
// requested, no new request starts, the one in flight ends, and the state of the accounts that
// finished is saved before the run returns. An update waits while another run (in this process
// or another) holds the records of the same account file, then works on what that run left; a
// stop during the wait ends it at once, with nothing saved. The account commands read through
// `input`; without one they have no password and no window to ask about.
int runHeadless(const CommandLine& commandLine, const HeadlessSettings& settings,
                HeadlessOutput& output, std::stop_token stop = {}, HeadlessInput* input = nullptr);

}  // namespace quorvel
