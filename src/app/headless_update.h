// The run without a window that a scheduler starts: "quorvel --update" updates the accounts of
// peizhi.ini that need it, prints one line per account, and tells the outcome by its exit code.
#pragma once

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
};

enum class HeadlessCommand { Window, Update, ForceUpdate, Help, Version, UsageError };

// The command that the arguments after the program's name ask for; none at all is the window.
HeadlessCommand parseHeadlessArguments(const std::vector<Text>& arguments);

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsageError = 2;

// The line of an account that was confirmed before and needed no request.
inline constexpr char kStatusUnchanged[] = "IP未变化";

struct HeadlessSettings {
    Text accountFile;
    Text stateFile;
    DdnsEndpoints endpoints;
    Text version;  // as "--version" shows it
};

// The program's own settings: the account file where the window keeps it, the state file beside
// it, the provider's endpoints.
HeadlessSettings programSettings(const Text& version);

// Carries out any command but Window and returns the process's exit code.
int runHeadless(HeadlessCommand command, const HeadlessSettings& settings, HeadlessOutput& output);

}  // namespace quorvel
