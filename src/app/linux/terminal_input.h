// The account commands' input on Linux: the arguments and the password in the locale's encoding
// (as a rule UTF-8), the password from standard input, asked for without echo on a terminal, and
// the window's claim as its lock file shows it.
#pragma once

#include <stop_token>

#include "app/headless_input.h"

namespace quorvel {

class TerminalInput final : public HeadlessInput {
  public:
    // Takes the encoding from the locale's variables (LC_ALL, LC_CTYPE, LANG); a stop ends a
    // password read that waits for the user.
    explicit TerminalInput(std::stop_token stop = {});

    std::optional<Text> programText(const Text& typed) override;
    std::optional<Text> readPassword(const Text& prompt) override;
    bool windowHasAccountFile(const Text& accountFile) override;

  private:
    std::stop_token stop_;
    Text encoding_;  // iconv's name of the terminal's encoding
};

// The text of the encoding as GB18030: GBK where GBK has the character, its four-byte sequence
// where not. Nothing when the bytes are no text of that encoding (a cut or invalid sequence).
std::optional<Text> gb18030From(const char* encoding, const Text& bytes);

// One line of the descriptor up to LF, without it or a CR before it; nothing when the input
// ended before any byte of a line, could not be read, or the stop came first.
std::optional<Text> readLineFrom(int fd, const std::stop_token& stop);

}  // namespace quorvel
