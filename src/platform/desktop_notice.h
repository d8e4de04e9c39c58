// A short message for the user on the desktop, and what shows it: a notification of the desktop
// session on Linux, a balloon of the notification area's icon on Windows.
#pragma once

#include "platform/text.h"

namespace quorvel {

struct DesktopNotice {
    Text summary;          // one line, the title
    Text body;             // a few lines at most
    bool failing = false;  // something the user should act on, not only news

    bool operator==(const DesktopNotice&) const = default;
};

class DesktopNotifier {
  public:
    virtual ~DesktopNotifier() = default;
    // Hands the notice to the desktop without waiting for it to be shown. False when there is no
    // desktop to tell (a server, a system service): that is no error, and nothing is printed.
    virtual bool show(const DesktopNotice& notice) = 0;
};

}  // namespace quorvel
