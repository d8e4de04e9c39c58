// The account commands' input on Windows: the arguments arrive wide and are the program's text
// already; the password comes from the standard input that was handed over (bytes in the code page
// of the console it was started from) or is typed on that console without echo; the window's claim
// is the named mutex that the window takes, held here for as long as the command runs.
#pragma once

#include "app/headless_input.h"
#include "ui/windows/account_file_claim.h"

namespace quorvel {

class ConsoleInput final : public HeadlessInput {
  public:
    std::optional<Text> programText(const Text& typed) override { return typed; }
    std::optional<Text> readPassword(const Text& prompt) override;
    bool windowHasAccountFile(const Text& accountFile) override;

  private:
    AccountFileClaim claim_;
    bool claimed_ = false;
};

}  // namespace quorvel
