// The program's message boxes on Qt: a QMessageBox with the buttons and captions that the request
// names, whose keys and defaults answer as a Windows box's do.
#pragma once

#include "platform/message_box.h"

namespace quorvel {

// Shows the box, modal for the application, and returns the button that the user chose. Y, N, R
// and C answer as the captions' underlined letters say, without Alt; Esc and the close box give
// the safe answer (No; Retry), which is also the default button. A box whose loop ends without an
// answer (the program is ending) gives the answer of a box that no one could answer. Ctrl+C copies
// the box's title, text and buttons, as on Windows.
MessageAnswer showQtMessageBox(const MessageBoxRequest& request);

// Shows message boxes with showQtMessageBox from now on.
void installQtMessageBoxes();

}  // namespace quorvel
