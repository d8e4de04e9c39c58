// The account commands without a window: --add DOMAIN USER [IP] (the password from standard
// input), --remove DOMAIN [USER] and --list, on the account file that the window keeps.
#pragma once

#include "app/command_line.h"
#include "app/headless_input.h"
#include "app/headless_update.h"

namespace quorvel {

// Carries out --add, --remove or --list and returns the exit code: 0 when done, 1 when refused or
// failed (a line on the standard error says why). --add and --remove change the file as the
// window's close saves it, and refuse while a window has it open, which would save its own list
// over theirs. --list prints the domain, user name and IP of each account, never a password.
// Without an input nothing can be read or asked: --add and --remove fail.
int runAccountCommand(const CommandLine& commandLine, const HeadlessSettings& settings,
                      HeadlessOutput& output, HeadlessInput* input);

}  // namespace quorvel
