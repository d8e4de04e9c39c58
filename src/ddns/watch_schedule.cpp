// The watch's schedule: the times that the events ask for, the backstop and the spacing.
#include "ddns/watch_schedule.h"

#include <algorithm>

namespace quorvel {

namespace {

// Waits longer than this, beyond the time awake, are sleep rather than a busy machine's delays.
constexpr std::int64_t kSleepNoiseMs = 2'000;

}  // namespace

WatchTimings watchTimings(int intervalMinutes) {
    WatchTimings timings;
    timings.intervalMs = std::int64_t{intervalMinutes} * 60'000;
    return timings;
}

void WatchSchedule::note(WatchEvent event, std::int64_t nowMs) {
    switch (event) {
        case WatchEvent::AddressChanged:
            addressSettledAt_ = nowMs + timings_.settleMs;
            break;
        case WatchEvent::AccountFileChanged:
            fileSettledAt_ = nowMs + timings_.fileSettleMs;
            break;
        case WatchEvent::Resumed:
            if (!resumeSettledAt_) {
                resumeSettledAt_ = nowMs + timings_.resumeSettleMs;
            }
            break;
    }
}

void WatchSchedule::runStarted(std::int64_t nowMs) {
    running_ = true;
    lastStart_ = nowMs;
    // A request whose time has come is answered by this run; one still settling is not: the
    // change it waits for may not be complete yet.
    for (std::optional<std::int64_t>* asked :
         {&addressSettledAt_, &fileSettledAt_, &resumeSettledAt_}) {
        if (*asked && **asked <= nowMs) {
            asked->reset();
        }
    }
}

void WatchSchedule::runEnded(std::int64_t) {
    running_ = false;
}

std::optional<std::int64_t> WatchSchedule::nextRunAt() const {
    if (running_) {
        return std::nullopt;
    }
    if (!lastStart_) {
        return firstAt_;
    }
    std::int64_t due = *lastStart_ + timings_.intervalMs;
    for (const std::optional<std::int64_t>& asked :
         {addressSettledAt_, fileSettledAt_, resumeSettledAt_}) {
        if (asked) {
            due = std::min(due, *asked);
        }
    }
    return std::max(due, *lastStart_ + timings_.spacingMs);
}

bool sleptDuringWait(std::int64_t sleepCountingAdvanceMs, std::int64_t awakeAdvanceMs) {
    return sleepCountingAdvanceMs - awakeAdvanceMs > kSleepNoiseMs;
}

}  // namespace quorvel
