// When the resident watch starts its next update run: at its start, a few seconds after a burst of
// address changes has settled, soon after the account file changed or the machine woke up, and
// every interval as a backstop; never two runs within a minute, since the provider blocks callers
// that ask more often. Pure: the caller gives every time, in milliseconds of a steady clock.
#pragma once

#include <cstdint>
#include <optional>

namespace quorvel {

enum class WatchEvent {
    AddressChanged,      // an address of the machine or a link came or went
    AccountFileChanged,  // peizhi.ini was written, replaced or made
    Resumed,             // the machine woke up from sleep
};

struct WatchTimings {
    // After the last address change of a burst (one change often comes as several messages, and
    // a new link gets its addresses one by one).
    std::int64_t settleMs = 5'000;
    // After the account file changed: an editor's save may take more than one write.
    std::int64_t fileSettleMs = 1'000;
    // After a resume: the network needs a moment to come back.
    std::int64_t resumeSettleMs = 5'000;
    // The backstop, from the start of one run to the start of the next.
    std::int64_t intervalMs = 5 * 60'000;
    // The least time between the starts of two runs.
    std::int64_t spacingMs = 60'000;
};

// The settle delay and the spacing that the watch uses, with the interval in minutes.
WatchTimings watchTimings(int intervalMinutes);

class WatchSchedule {
  public:
    // The first run is due at once: at the time of the watch's start.
    WatchSchedule(const WatchTimings& timings, std::int64_t startMs)
        : timings_(timings), firstAt_(startMs) {}

    void note(WatchEvent event, std::int64_t nowMs);
    // A run starts now: the requests that it answers are done with.
    void runStarted(std::int64_t nowMs);
    // The run ended; events noted during it ask for another one.
    void runEnded(std::int64_t nowMs);

    // When the next run is to start (it may be in the past: start it now); nullopt while a run is
    // going on, since the next one is decided when it ends.
    std::optional<std::int64_t> nextRunAt() const;

  private:
    WatchTimings timings_;
    std::int64_t firstAt_;
    bool running_ = false;
    std::optional<std::int64_t> lastStart_;
    // Asked for by the events. A change pushes its time later with each message of its burst; a
    // resume keeps the earliest.
    std::optional<std::int64_t> addressSettledAt_;
    std::optional<std::int64_t> fileSettledAt_;
    std::optional<std::int64_t> resumeSettledAt_;
};

// Whether the machine slept during a wait: the clock that counts sleep (CLOCK_BOOTTIME, or the
// interrupt time on Windows) advanced more than the one that does not, by more than scheduling
// noise.
bool sleptDuringWait(std::int64_t sleepCountingAdvanceMs, std::int64_t awakeAdvanceMs);

}  // namespace quorvel
