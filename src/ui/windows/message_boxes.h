// The program's message boxes on Win32: MessageBoxW, so that a box names any character, with the
// program's own button captions in place of the system's.
#pragma once

#include <windows.h>

#include "platform/message_box.h"

namespace quorvel {

// Shows message boxes from now on: no owner, task-modal, the request's title and icon.
void installWin32MessageBoxes();

// The box's answer to a request for the button that MessageBoxW returned.
MessageAnswer answerOf(MessageButtons buttons, int pressed);

}  // namespace quorvel
