// What the account commands take from the terminal besides their arguments: the arguments' texts
// in the program's encoding, the password, and whether a window has the account file open. Each
// front end implements it on its own terminal; tests give a fake.
#pragma once

#include <optional>

#include "platform/text.h"

namespace quorvel {

class HeadlessInput {
  public:
    virtual ~HeadlessInput() = default;
    // A text that the terminal gave (an argument, a password) as the program's text: GBK, with a
    // character that GBK lacks as its GB18030 four-byte sequence, which the rules then refuse by
    // name. Nothing when its bytes are no text of the terminal's encoding.
    virtual std::optional<Text> programText(const Text& typed) = 0;
    // The password: one line of standard input, without its LF or CR LF, as the terminal gave it.
    // On a terminal the prompt is shown first and the typed characters are not echoed. Nothing
    // when the input ended before a line began, could not be read, or a stop was asked for.
    virtual std::optional<Text> readPassword(const Text& prompt) = 0;
    // Whether a window has the account file open now, as its claim on the file says: the window
    // saves its own list over the file when it closes. Where the claim is one that this process
    // can hold, it holds it until the input is gone, so that no window opens the file meanwhile.
    virtual bool windowHasAccountFile(const Text& accountFile) = 0;
};

}  // namespace quorvel
