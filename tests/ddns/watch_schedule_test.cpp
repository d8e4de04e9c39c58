// The watch's schedule on a clock of the test's own: sequences of events with their times, and the
// starts of the runs that follow when each run takes a second.
#include "ddns/watch_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

constexpr std::int64_t kSecond = 1'000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kRunTakes = 1 * kSecond;

struct TimedEvent {
    std::int64_t atMs;
    WatchEvent event;
};

// Drives the schedule as the watch's loop does until the horizon: waits for the next run or the
// next event, whichever comes first; events that come during a run are noted while it runs.
std::vector<std::int64_t> runStarts(const WatchTimings& timings,
                                    const std::vector<TimedEvent>& events, std::int64_t horizonMs) {
    WatchSchedule schedule(timings, 0);
    std::vector<std::int64_t> starts;
    std::size_t next = 0;
    std::int64_t now = 0;
    while (true) {
        const std::optional<std::int64_t> due = schedule.nextRunAt();
        EXPECT_TRUE(due.has_value()) << "no run is due between runs";
        if (!due) {
            break;
        }
        const bool eventFirst = next < events.size() && events[next].atMs < *due;
        if (eventFirst) {
            now = events[next].atMs;
            schedule.note(events[next++].event, now);
            continue;
        }
        if (*due > horizonMs) {
            break;
        }
        now = std::max(now, *due);
        starts.push_back(now);
        schedule.runStarted(now);
        EXPECT_EQ(schedule.nextRunAt(), std::nullopt) << "a run is going on";
        while (next < events.size() && events[next].atMs < now + kRunTakes) {
            schedule.note(events[next].event, std::max(now, events[next].atMs));
            ++next;
        }
        now += kRunTakes;
        schedule.runEnded(now);
    }
    return starts;
}

std::vector<std::int64_t> inSeconds(const std::vector<std::int64_t>& millis) {
    std::vector<std::int64_t> seconds;
    for (const std::int64_t ms : millis) {
        seconds.push_back(ms / kSecond);
    }
    return seconds;
}

TEST(WatchSchedule, EventsLeadToRunsAfterTheirSettleTimeWithinTheBackstopAndTheSpacing) {
    constexpr auto address = WatchEvent::AddressChanged;
    constexpr auto file = WatchEvent::AccountFileChanged;
    constexpr auto resumed = WatchEvent::Resumed;
    std::vector<TimedEvent> flood;  // a link that flaps every two seconds, for ten minutes
    for (std::int64_t at = 30 * kSecond; at < 11 * kMinute; at += 2 * kSecond) {
        flood.push_back({at, address});
    }
    const struct {
        const char* name;
        int intervalMinutes;
        std::vector<TimedEvent> events;
        std::vector<std::int64_t> startsInSeconds;  // within the first 11 minutes
    } cases[] = {
        {"nothing happens: the start and the backstop", 5, {}, {0, 300, 600}},
        {"a shorter interval", 1, {}, {0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660}},
        {"an address change, settled; the backstop counts from that run",
         5,
         {{100 * kSecond, address}},
         {0, 105, 405}},
        {"a burst of changes gives one run after its last one",
         5,
         {{100 * kSecond, address}, {101 * kSecond, address}, {103 * kSecond, address}},
         {0, 108, 408}},
        {"a change within a minute of the start waits for the minute",
         5,
         {{10 * kSecond, address}},
         {0, 60, 360, 660}},
        {"the account file changed", 5, {{200 * kSecond, file}}, {0, 201, 501}},
        {"a file saved in several writes gives one run",
         5,
         {{200 * kSecond, file}, {200 * kSecond + 400, file}},
         {0, 201, 501}},
        {"a resume, noticed twice",
         5,
         {{200 * kSecond, resumed}, {202 * kSecond, resumed}},
         {0, 205, 505}},
        {"a change during a run asks for another one", 5, {{500, address}}, {0, 60, 360, 660}},
        {"an address change within the minute after a file change's run",
         5,
         {{120 * kSecond, file}, {125 * kSecond, address}, {150 * kSecond, address}},
         {0, 121, 181, 481}},
        {"a change still settling at the backstop's run leads to one more",
         5,
         {{298 * kSecond, address}},
         {0, 300, 360, 660}},
        {"changes without end leave the backstop", 5, flood, {0, 300, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int64_t> starts =
            runStarts(watchTimings(c.intervalMinutes), c.events, 11 * kMinute);
        EXPECT_EQ(inSeconds(starts), c.startsInSeconds);
        for (std::size_t i = 1; i < starts.size(); ++i) {
            EXPECT_GE(starts[i] - starts[i - 1], kMinute) << "runs " << i - 1 << " and " << i;
        }
    }
}

TEST(WatchSchedule, AShortSettleAndSpacingAsTheProcessTestsSetThem) {
    WatchTimings timings = watchTimings(5);
    timings.settleMs = 200;
    timings.fileSettleMs = 200;
    timings.spacingMs = 500;
    // The change during the first run leads to a run once that one has ended.
    const std::vector<std::int64_t> starts = runStarts(
        timings, {{100, WatchEvent::AddressChanged}, {5 * kSecond, WatchEvent::AccountFileChanged}},
        6 * kSecond);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 1'000, 5'200}));
}

TEST(WatchSchedule, SleepIsTheSleepCountingClockRunningAheadOfTheAwakeOne) {
    const struct {
        std::int64_t sleepCountingMs;
        std::int64_t awakeMs;
        bool slept;
    } cases[] = {
        {300'000, 300'000, false},  // a full wait, awake
        {2'000, 0, false},          // a busy machine's delay
        {2'001, 0, true},
        {3'600'000, 10'000, true},  // an hour's sleep in a ten-second wait
        {0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sleepCountingMs << " against " << c.awakeMs);
        EXPECT_EQ(sleptDuringWait(c.sleepCountingMs, c.awakeMs), c.slept);
    }
}

}  // namespace
}  // namespace quorvel
