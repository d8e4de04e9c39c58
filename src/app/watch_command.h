// "quorvel --watch": the resident run. It runs the update run of "--update" whenever the schedule
// says so, waiting in between for the events of a source of each platform's own.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/command_line.h"
#include "app/headless_update.h"
#include "ddns/watch_schedule.h"
#include "platform/desktop_notice.h"

namespace quorvel {

// What wakes the watch: the machine's changes, and the stop. Each platform has its own.
class WatchEventSource {
  public:
    virtual ~WatchEventSource() = default;

    struct Wait {
        std::vector<WatchEvent> events;  // none when the time came first
        bool stopped = false;            // asked to end
    };
    // Now, in milliseconds of the steady clock that the schedule counts in.
    virtual std::int64_t nowMs() = 0;
    // Waits until an event comes, the stop is asked for, or the steady clock reaches untilMs;
    // never wakes up but for these.
    virtual Wait waitUntil(std::int64_t untilMs) = 0;
};

// Says that another watch serves the account file already, on the standard error.
Text anotherWatchLine(const Text& accountFile);

// Runs the update run as "--update" (with -v when the command line has it) whenever the schedule
// asks, until the stop; returns 0 then. The run in flight when the stop comes ends as --update's
// does, its records saved. With a notifier, each change of the records since the watch's start or
// its last notice (by its own runs or by another run on the same file) is told once.
int runWatch(const CommandLine& commandLine, const HeadlessSettings& settings,
             HeadlessOutput& output, WatchEventSource& events, const WatchTimings& timings,
             std::stop_token stop, DesktopNotifier* notifier = nullptr);

}  // namespace quorvel
