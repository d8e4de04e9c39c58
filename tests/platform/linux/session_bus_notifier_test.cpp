// The desktop notices on a session bus of the test's own (a dbus-daemon started for it), where a
// recorder of the test's own owns org.freedesktop.Notifications and keeps each call it receives.
#include "platform/linux/session_bus_notifier.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

// The environment variables that name a session bus, set for one test and put back after it.
class BusEnvironment {
  public:
    BusEnvironment(const char* address, const char* runtimeFolder) {
        set("DBUS_SESSION_BUS_ADDRESS", address);
        set("XDG_RUNTIME_DIR", runtimeFolder);
    }
    // Restores each variable this object changed to the value saved before it, or unsets it if it
    // had none, so a test leaves the process environment as it found it.
    ~BusEnvironment() {
        for (const auto& [name, value] : saved_) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }
    BusEnvironment(const BusEnvironment&) = delete;
    BusEnvironment& operator=(const BusEnvironment&) = delete;

  private:
    // The old value is copied into a std::string before setenv runs, because a later setenv may
    // invalidate the pointer getenv returned; a null value unsets the variable, which lets a case
    // stand for a session with no bus named.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A session bus daemon listening in a folder of the test's own, ended with the test.
class PrivateSessionBus {
  public:
    PrivateSessionBus() {
        // --fork lets popen's pipe reach end of file while the daemon keeps running; both prints
        // go to descriptor 1, the pipe, and the code reads the address from the first line and the
        // pid from the second.
        const std::string command =
            "dbus-daemon --session --fork --print-address=1 --print-pid=1"
            " --address=unix:path=" +
            folder_.file("bus");
        FILE* output = ::popen(command.c_str(), "r");
        // On failure address_ stays empty and pid_ zero, so started() is false and the destructor
        // signals nothing.
        if (!output) {
            return;
        }
        char line[512];
        if (std::fgets(line, sizeof line, output)) {
            // Cuts the trailing newline; with no newline, find returns npos and substr keeps the
            // whole line.
            address_ = std::string(line).substr(0, std::string(line).find('\n'));
        }
        if (std::fgets(line, sizeof line, output)) {
            // atoi yields 0 for text that is no number, which again leaves started() false.
            pid_ = std::atoi(line);
        }
        ::pclose(output);
    }
    ~PrivateSessionBus() {
        // Only a positive pid is signalled: kill with 0 would reach the whole process group, the
        // test included.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
    }
    const std::string& address() const { return address_; }
    bool started() const { return !address_.empty() && pid_ > 0; }

  private:
    test::TempDir folder_;
    std::string address_;
    pid_t pid_ = 0;
};

// One Notify call as the recorder read it, in its own arguments' types.
struct NotifyCall {
    std::string application;
    std::uint32_t replaces = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::string desktopEntry;
    std::optional<std::uint8_t> urgency;
    std::int32_t timeout = 0;
    std::string signature;
};

// Owns the notification service's name on the bus and records every call of its object, on a
// thread of its own; answers each with a notice's number, as a server does.
class NotificationRecorder {
  public:
    explicit NotificationRecorder(const std::string& address) {
        // Each step runs only if the previous one succeeded; on the first failure ready_ stays
        // false and no thread starts, so the test's ready() assertion fails instead of waiting for
        // calls that cannot come.
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
            sd_bus_add_object(bus_, nullptr, "/org/freedesktop/Notifications", &onCall, this) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0) < 0) {
            return;
        }
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stopping_) {
                // A positive result means a message was handled and more may be queued, so the
                // loop processes again without waiting; it waits only when nothing was pending.
                const int processed = sd_bus_process(bus_, nullptr);
                if (processed < 0) {
                    break;
                }
                if (processed == 0) {
                    sd_bus_wait(bus_, 100'000);  // wakes to see whether the test is over
                }
            }
        });
    }
    ~NotificationRecorder() {
        // stopping_ is set before the join so the loop ends after its current wait, and the bus is
        // closed only once the thread no longer touches it.
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        sd_bus_flush_close_unref(bus_);
    }
    bool ready() const { return ready_; }

    // The calls received once there are `count` of them; fewer if they do not come within a
    // bound far beyond any bus's delay (a failure, not a measure).
    std::vector<NotifyCall> calls(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate returns as soon as enough calls are recorded; after 20 seconds the copy
        // holds whatever has arrived, and the size assertion reports the shortfall.
        arrived_.wait_for(lock, std::chrono::seconds(20), [&] { return calls_.size() >= count; });
        return calls_;
    }

  private:
    static int onCall(sd_bus_message* message, void* self, sd_bus_error*) {
        auto* recorder = static_cast<NotificationRecorder*>(self);
        NotifyCall call;
        // Any other call is left to sd-bus by returning 0, and nothing is recorded for it.
        if (!sd_bus_message_is_method_call(message, "org.freedesktop.Notifications", "Notify")) {
            return 0;
        }
        // Read before the arguments, since reading advances the message; the 1 asks for the whole
        // body's signature, which the test compares with "susssasa{sv}i".
        call.signature = sd_bus_message_get_signature(message, 1);
        const char *application, *icon, *summary, *body;
        if (sd_bus_message_read(message, "susss", &application, &call.replaces, &icon, &summary,
                                &body) < 0) {
            return -EINVAL;
        }
        // The strings read point into the message, so they are copied into the call before the
        // handler returns.
        call.application = application;
        call.icon = icon;
        call.summary = summary;
        call.body = body;
        char** actions = nullptr;
        // read_strv allocates both the array and each string, and each is freed once copied.
        if (sd_bus_message_read_strv(message, &actions) < 0) {
            return -EINVAL;
        }
        for (char** action = actions; action && *action; ++action) {
            call.actions.push_back(*action);
            std::free(*action);
        }
        std::free(actions);
        readHints(message, call);
        // The result is not checked: a missing timeout leaves 0, which fails the test's
        // expectation of -1.
        sd_bus_message_read(message, "i", &call.timeout);
        {
            // Recorded under the lock and notified after it is released, so the woken waiter finds
            // the mutex free.
            std::lock_guard lock(recorder->mutex_);
            recorder->calls_.push_back(call);
        }
        recorder->arrived_.notify_all();
        return sd_bus_reply_method_return(message, "u", std::uint32_t{7});
    }

    static void readHints(sd_bus_message* message, NotifyCall& call) {
        // Keeps only desktop-entry as a string and urgency as a byte; a known name with another
        // type is skipped like any other hint, leaving the field empty or unset so the comparison
        // fails.
        if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
            return;
        }
        // Returns 0 after the last entry, which ends the loop.
        while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(message, "s", &key);
            const std::string name = key ? key : "";
            const char* contents = nullptr;
            // For a variant, contents is the signature of the value inside it, checked before
            // reading.
            sd_bus_message_peek_type(message, nullptr, &contents);
            if (name == "desktop-entry" && contents && std::string(contents) == "s") {
                const char* entry = nullptr;
                sd_bus_message_read(message, "v", "s", &entry);
                call.desktopEntry = entry ? entry : "";
            } else if (name == "urgency" && contents && std::string(contents) == "y") {
                std::uint8_t urgency = 0;
                sd_bus_message_read(message, "v", "y", &urgency);
                call.urgency = urgency;
            } else {
                sd_bus_message_skip(message, "v");
            }
            sd_bus_message_exit_container(message);
        }
        sd_bus_message_exit_container(message);
    }

    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<NotifyCall> calls_;
};

std::string bytesOf(const std::u8string& text) {
    // Copies each UTF-8 code unit as one byte, so expectations compare with the raw bytes the
    // recorder read.
    return std::string(text.begin(), text.end());
}

struct NoticeCase {
    const char* name;
    DesktopNotice notice;
    std::u8string summary;  // as the server receives it
    std::u8string body;
    // The byte the server should receive: the cases give 1 where the notice's flag is true and 0
    // where it is false.
    std::uint8_t urgency;
};

TEST(SessionBusNotifier, TheNoticeReachesTheServerInUtf8WithTheProgramsNameAndIcon) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.started()) << "dbus-daemon did not start";
    NotificationRecorder recorder(bus.address());
    ASSERT_TRUE(recorder.ready());
    test::TempDir runtime;
    // Set only after the recorder owns the name, so the notifier finds the private bus and a
    // service already listening on it.
    BusEnvironment environment(bus.address().c_str(), runtime.path().c_str());

    const NoticeCase cases[] = {
        {"a failing account",
         {"商店.example.org 已暂停", "badauth: 用户名或密码错误; 修改该帐号或用 --force 后再发送",
          true},
         u8"商店.example.org 已暂停",
         u8"badauth: 用户名或密码错误; 修改该帐号或用 --force 后再发送",
         1},
        {"news over two lines",
         {"2 个帐号更新成功",
          "a.example.net 更新成功, IP 为 192.0.2.1\n"
          "b.example.net 更新成功, IP 由 192.0.2.1 改为 192.0.2.2",
          false},
         u8"2 个帐号更新成功",
         u8"a.example.net 更新成功, IP 为 192.0.2.1\n"
         u8"b.example.net 更新成功, IP 由 192.0.2.1 改为 192.0.2.2",
         0},
        // A byte that is no GBK character cannot go into UTF-8; the rest still arrives.
        {"a stray byte", {"x\x80y", "", false}, u8"x?y", u8"", 0},
    };
    const std::unique_ptr<DesktopNotifier> notifier = sessionBusNotifier();
    for (const NoticeCase& c : cases) {
        EXPECT_TRUE(notifier->show(c.notice)) << c.name;
    }
    // Waits for as many calls as there are cases.
    const std::vector<NotifyCall> calls = recorder.calls(std::size(cases));
    ASSERT_EQ(calls.size(), std::size(cases));
    // Each notice comes on a connection of its own, and the bus may pass them on in any order.
    for (const NoticeCase& c : cases) {
        const auto found = std::find_if(calls.begin(), calls.end(), [&](const NotifyCall& call) {
            return call.summary == bytesOf(c.summary);
        });
        ASSERT_NE(found, calls.end()) << c.name;
        const NotifyCall& call = *found;
        EXPECT_EQ(call.signature, "susssasa{sv}i") << c.name;
        EXPECT_EQ(call.application, "Quorvel") << c.name;
        EXPECT_EQ(call.replaces, 0u) << c.name;
        EXPECT_EQ(call.icon, "quorvel") << c.name;
        EXPECT_EQ(call.body, bytesOf(c.body)) << c.name;
        EXPECT_TRUE(call.actions.empty()) << c.name;
        EXPECT_EQ(call.desktopEntry, "quorvel") << c.name;
        EXPECT_EQ(call.urgency, c.urgency) << c.name;
        EXPECT_EQ(call.timeout, -1) << c.name;
    }
}

TEST(SessionBusNotifier, WithoutASessionBusNothingIsSentAndNothingIsSaid) {
    test::TempDir runtime;  // a runtime folder that holds no bus
    // A socket path in an empty folder: a bus address that names nothing.
    const std::string missing = "unix:path=" + runtime.file("no-bus");
    const struct {
        const char* name;
        const char* address;
        const char* runtimeFolder;
    } cases[] = {
        {"no variable names a bus", nullptr, nullptr},
        {"an empty runtime folder", nullptr, runtime.path().c_str()},
        {"a bus address with no bus behind it", missing.c_str(), runtime.path().c_str()},
    };
    for (const auto& c : cases) {
        // Made per case so each case's variables are put back before the next one sets its own.
        BusEnvironment environment(c.address, c.runtimeFolder);
        // Both streams are captured around show() so that any message it prints fails the case.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(sessionBusNotifier()->show({"a.example.net 已暂停", "badauth", true}))
            << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    }
}

}  // namespace
}  // namespace quorvel
