// Desktop notices on Linux: a call of org.freedesktop.Notifications on the user's session bus,
// which every desktop's notification server answers.
#pragma once

#include <memory>

#include "platform/desktop_notice.h"

namespace quorvel {

// The notifier of the session bus that the environment names (DBUS_SESSION_BUS_ADDRESS, else the
// bus in XDG_RUNTIME_DIR). It calls itself "Quorvel", with the icon that the window's package
// installs into the icon theme.
std::unique_ptr<DesktopNotifier> sessionBusNotifier();

}  // namespace quorvel
