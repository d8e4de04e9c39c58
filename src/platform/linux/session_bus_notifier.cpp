// The session bus's notifier, through libsystemd's sd-bus: each notice connects, sends and
// disconnects. A resident program outlives the sessions of its user (with lingering), so a kept
// connection would speak to a bus that is gone and never to the next session's.
#include "platform/linux/session_bus_notifier.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

#include "platform/linux/encoding.h"

namespace quorvel {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kApplication[] = "Quorvel";
// The icon theme's name of the icon, and the desktop entry's, which servers use to group notices.
constexpr char kIconName[] = "quorvel";
// The notification protocol's urgencies: 0 low, 1 normal. News is low; a failing account is normal,
// not critical, which would stay on the screen until the user closes it.
constexpr std::uint8_t kNewsUrgency = 0;
constexpr std::uint8_t kFailingUrgency = 1;
// The server's own default of how long a notice stays.
constexpr std::int32_t kServerTimeout = -1;

class SessionBusNotifier final : public DesktopNotifier {
  public:
    bool show(const DesktopNotice& notice) override {
        sd_bus* bus = nullptr;
        if (sd_bus_open_user(&bus) < 0) {
            return false;  // no session: a server, a system service, a login without a desktop
        }
        sd_bus_message* call = nullptr;
        const std::string summary = textToUtf8(notice.summary);
        const std::string body = textToUtf8(notice.body);
        // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
        bool sent =
            sd_bus_message_new_method_call(bus, &call, kService, kPath, kInterface, "Notify") >=
                0 &&
            sd_bus_message_append(
                call, "susssasa{sv}i", kApplication, std::uint32_t{0}, kIconName, summary.c_str(),
                body.c_str(), 0, 2, "desktop-entry", "s", kIconName, "urgency", "y",
                notice.failing ? kFailingUrgency : kNewsUrgency, kServerTimeout) >= 0 &&
            // The answer is only the notice's number: the program does not wait for a
            // server that is slow to start or hangs.
            sd_bus_message_set_expect_reply(call, 0) >= 0 && sd_bus_send(bus, call, nullptr) >= 0 &&
            sd_bus_flush(bus) >= 0;
        sd_bus_message_unref(call);
        sd_bus_flush_close_unref(bus);
        return sent;
    }
};

}  // namespace

std::unique_ptr<DesktopNotifier> sessionBusNotifier() {
    return std::make_unique<SessionBusNotifier>();
}

}  // namespace quorvel
