// The watch's loop on a fast-forwarded clock: a scripted source of events that moves the clock to
// each event or deadline at once, the update run against the loopback provider, and the requests
// that a simulated day makes.
#include "app/watch_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "app/headless_fixture.h"
#include "app/headless_lines.h"
#include "support/recording_notifier.h"

namespace quorvel {
namespace {

using test::kEchoLine;
using test::updateLine;

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kDayMs = 24 * 60 * kMinuteMs;

const std::string kAccountFile =
    "zhao|pw2|office.example.org|\r\n"
    "wang|pw3|fixed.example.net|192.0.2.30\r\n";
const std::string kOfficeRequestLine = updateLine("office.example.org", "");
const std::string kFixed = updateLine("fixed.example.net", "192.0.2.30");

struct ScriptedEvent {
    std::int64_t atMs;
    WatchEvent event;
    // Done to the world just before the event is told, such as the echo's new answer.
    std::function<void()> change;
};

// The clock jumps to the next event or the deadline, whichever comes first; the stop comes at the
// end of the script's time. Every wait is recorded, so that a test sees the watch's wake-ups.
class ScriptedSource final : public WatchEventSource {
  public:
    ScriptedSource(std::vector<ScriptedEvent> events, std::int64_t endMs)
        : events_(std::move(events)), endMs_(endMs) {}

    std::int64_t nowMs() override { return nowMs_; }
    Wait waitUntil(std::int64_t untilMs) override {
        waits.push_back(untilMs);
        Wait wait;
        if (next_ < events_.size() && events_[next_].atMs <= std::min(untilMs, endMs_)) {
            nowMs_ = std::max(nowMs_, events_[next_].atMs);
            if (events_[next_].change) {
                events_[next_].change();
            }
            wait.events.push_back(events_[next_++].event);
        } else if (untilMs > endMs_) {
            nowMs_ = endMs_;
            wait.stopped = true;
        } else {
            nowMs_ = std::max(nowMs_, untilMs);
        }
        return wait;
    }

    std::vector<std::int64_t> waits;

  private:
    std::vector<ScriptedEvent> events_;
    std::int64_t endMs_;
    std::size_t next_ = 0;
    std::int64_t nowMs_ = 0;
};

class WatchLoop : public test::HeadlessFixture {
  protected:
    void SetUp() override {
        writeAccounts(kAccountFile, {"zhao", "pw2", "wang", "pw3"});
        provide(test::httpReply(200, "203.0.113.7\n"));
    }

    // Runs the watch over the script and returns its exit code; requestLines_ then holds every
    // request that it made.
    int watch(ScriptedSource& source, const std::vector<Text>& arguments = {"--watch"},
              DesktopNotifier* notifier = nullptr) {
        HeadlessSettings watchSettings = settings();
        watchSettings.clock = [&source] { return test::kStartTime + source.nowMs() / 1'000; };
        const std::size_t before = server_.requests().size();
        output_ = {};
        const CommandLine line = parseCommandLine(arguments);
        const int code = runWatch(line, watchSettings, output_, source,
                                  watchTimings(line.intervalMinutes), {}, notifier);
        requestLines_.clear();
        const std::vector<std::string> all = server_.requests();
        for (std::size_t i = before; i < all.size(); ++i) {
            requestLines_.push_back(test::requestLine(all[i]));
        }
        return code;
    }

    long count(const std::string& line) const {
        return std::count(requestLines_.begin(), requestLines_.end(), line);
    }
};

// Without an address change a day costs the provider nothing but the backstop's echo, at most one
// every five minutes; the watch wakes for nothing but its runs.
TEST_F(WatchLoop, ADayWithoutChangesSendsOnlyTheFirstUpdatesAndTheBackstopsEchoes) {
    ScriptedSource source({}, kDayMs - 1);
    ASSERT_EQ(watch(source), kExitSuccess);
    EXPECT_EQ(count(kOfficeRequestLine), 1);
    EXPECT_EQ(count(kFixed), 1);
    EXPECT_EQ(count(kEchoLine), 288);
    // Each wait reaches the next backstop: no other wake-up.
    for (std::size_t i = 0; i < source.waits.size(); ++i) {
        EXPECT_EQ(source.waits[i], std::int64_t(i + 1) * 5 * kMinuteMs) << "wait " << i;
    }
    EXPECT_EQ(output_.lines.size(), 2u) << testing::PrintToString(output_.lines);
    EXPECT_TRUE(output_.errors.empty()) << testing::PrintToString(output_.errors);
    std::cout << "[ measured ] a day without changes: " << requestLines_.size()
              << " requests, of them " << count(kEchoLine) << " to the echo\n";
}

TEST_F(WatchLoop, EventsLeadToRunsThatSendWhatChanged) {
    const auto newAddress = [this] { provide(test::httpReply(200, "198.51.100.4\n")); };
    const auto addAccount = [this] {
        writeAccounts(kAccountFile + "li|pw4|new.example.com|192.0.2.40\r\n",
                      {"zhao", "pw2", "wang", "pw3", "li", "pw4"});
    };
    const struct {
        const char* name;
        std::vector<ScriptedEvent> events;
        std::vector<std::string> afterTheFirstRun;
    } cases[] = {
        {"the address changed",
         {{10 * kMinuteMs, WatchEvent::AddressChanged, newAddress}},
         {kEchoLine, kEchoLine,
          kOfficeRequestLine}},  // the backstop at 5 minutes, then the change's run
        {"a burst of changes",
         {{7 * kMinuteMs, WatchEvent::AddressChanged, newAddress},
          {7 * kMinuteMs + 500, WatchEvent::AddressChanged, {}},
          {7 * kMinuteMs + 900, WatchEvent::AddressChanged, {}}},
         {kEchoLine, kEchoLine, kOfficeRequestLine}},
        {"an account added",
         {{6 * kMinuteMs, WatchEvent::AccountFileChanged, addAccount}},
         {kEchoLine, kEchoLine, updateLine("new.example.com", "192.0.2.40")}},
        {"woken up with a new address",
         {{8 * kMinuteMs, WatchEvent::Resumed, newAddress}},
         {kEchoLine, kEchoLine, kOfficeRequestLine}},
        {"a change that the echo does not see",
         {{8 * kMinuteMs, WatchEvent::AddressChanged, {}}},
         {kEchoLine, kEchoLine}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(stateFile());
        writeAccounts(kAccountFile, {"zhao", "pw2", "wang", "pw3"});
        provide(test::httpReply(200, "203.0.113.7\n"));
        ScriptedSource source(c.events, 10 * kMinuteMs + 30'000);
        ASSERT_EQ(watch(source, {"--watch", "-v"}), kExitSuccess);
        ASSERT_GE(requestLines_.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(requestLines_.begin() + 3, requestLines_.end()),
                  c.afterTheFirstRun);
    }
}

// The user hears of each change of a record once: the first addresses, then the new one, and
// nothing of the backstop's runs that changed nothing.
TEST_F(WatchLoop, EachChangeOfARecordIsToldOnceAndARunThatChangedNothingTellsNothing) {
    const auto newAddress = [this] { provide(test::httpReply(200, "198.51.100.4\n")); };
    ScriptedSource source({{12 * kMinuteMs, WatchEvent::AddressChanged, newAddress}},
                          30 * kMinuteMs);
    test::RecordingNotifier desktop;
    ASSERT_EQ(watch(source, {"--watch"}, &desktop), kExitSuccess);
    ASSERT_EQ(count(kOfficeRequestLine), 2) << testing::PrintToString(requestLines_);
    ASSERT_EQ(desktop.shown.size(), 2u);
    EXPECT_NE(desktop.shown[0].body.find("fixed.example.net"), Text::npos) << desktop.shown[0].body;
    EXPECT_NE(desktop.shown[1].summary.find("office.example.org"), Text::npos)
        << desktop.shown[1].summary;
    EXPECT_NE(desktop.shown[1].body.find("198.51.100.4"), Text::npos) << desktop.shown[1].body;
    EXPECT_EQ(desktop.shown[1].body.find("fixed.example.net"), Text::npos) << desktop.shown[1].body;
}

// The update run's dispatch leaves the watch to a front end's loop: one without a loop says so.
TEST_F(WatchLoop, AFrontEndWithoutALoopSaysTheWatchIsNotAvailable) {
    ASSERT_EQ(run({"--watch", "--interval", "10"}), kExitUsageError);
    EXPECT_TRUE(requestLines_.empty());
    EXPECT_TRUE(output_.lines.empty());
    EXPECT_EQ(output_.errors, std::vector<Text>{kWatchUnavailableLine});
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

}  // namespace
}  // namespace quorvel
