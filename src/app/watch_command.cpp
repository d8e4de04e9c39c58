// The resident run's loop: the schedule decides, the update run sends, the source wakes it.
#include "app/watch_command.h"

#include <utility>

#include "ddns/run_notices.h"
#include "ddns/update_state.h"

namespace quorvel {

Text anotherWatchLine(const Text& accountFile) {
    return "已有一个 --watch 在为 " + accountFile + " 运行";
}

int runWatch(const CommandLine& commandLine, const HeadlessSettings& settings,
             HeadlessOutput& output, WatchEventSource& events, const WatchTimings& timings,
             std::stop_token stop, DesktopNotifier* notifier) {
    CommandLine update;
    update.command = HeadlessCommand::Update;
    update.verbose = commandLine.verbose;
    WatchSchedule schedule(timings, events.nowMs());
    // What the user has been told of: the records as the watch found them, then after each run.
    UpdateState told = notifier != nullptr ? readUpdateState(settings.stateFile) : UpdateState{};
    while (!stop.stop_requested()) {
        // Between runs a run is always due at some time: the backstop at the latest.
        const std::int64_t due = schedule.nextRunAt().value_or(events.nowMs());
        if (const std::int64_t now = events.nowMs(); due <= now) {
            schedule.runStarted(now);
            // The run's exit code tells of this run alone; its lines have said what went wrong,
            // and the watch goes on: the next event or the backstop tries again.
            runHeadless(update, settings, output, stop);
            schedule.runEnded(events.nowMs());
            if (notifier != nullptr) {
                UpdateState records = readUpdateState(settings.stateFile);
                tellRunChanges(*notifier, told, records);
                told = std::move(records);
            }
            continue;
        }
        const WatchEventSource::Wait wait = events.waitUntil(due);
        if (wait.stopped) {
            break;
        }
        const std::int64_t now = events.nowMs();
        for (const WatchEvent event : wait.events) {
            schedule.note(event, now);
        }
    }
    return kExitSuccess;
}

}  // namespace quorvel
