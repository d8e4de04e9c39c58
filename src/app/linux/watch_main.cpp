// The watch's Linux wiring. QUORVEL_WATCH_DELAYS_MS="SETTLE,SPACING" shortens the settle delays
// and the least time between two runs, for tests alone: a provider blocks callers that ask more
// than once a minute.
#include "app/linux/watch_main.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "app/linux/terminal_output.h"
#include "app/watch_command.h"
#include "platform/linux/session_bus_notifier.h"
#include "platform/linux/termination_watch.h"
#include "platform/linux/watch_claim.h"
#include "platform/linux/watch_events.h"

namespace quorvel {

namespace {

void applyTestDelays(WatchTimings& timings) {
    const char* variable = std::getenv("QUORVEL_WATCH_DELAYS_MS");
    if (variable == nullptr) {
        return;
    }
    const std::string delays = variable;
    const std::size_t comma = delays.find(',');
    if (comma == std::string::npos) {
        return;
    }
    char* end = nullptr;
    const long long settle = std::strtoll(delays.c_str(), &end, 10);
    const long long spacing = std::strtoll(delays.c_str() + comma + 1, &end, 10);
    if (settle >= 0 && spacing >= 0) {
        timings.settleMs = timings.fileSettleMs = timings.resumeSettleMs = settle;
        timings.spacingMs = spacing;
    }
}

}  // namespace

int runLinuxWatch(const CommandLine& commandLine) {
    // Before any other thread: the signals go to the watch's own thread, which asks for the stop.
    TerminationWatch kills;
    TerminalOutput output;
    // The files as --update has them: the folder is made when missing.
    const HeadlessSettings settings = programSettings(HeadlessCommand::Update, QUORVEL_VERSION);
    if (!settings.filesProblem.empty()) {
        output.printError(settings.filesProblem);
        return kExitFailure;
    }
    Text problem;
    switch (claimWatch(settings.accountFile, &problem)) {
        case WatchClaim::Taken:
            break;
        case WatchClaim::HeldByAnother:
            output.printError(anotherWatchLine(settings.accountFile));
            return kExitFailure;
        case WatchClaim::NotPossible:
            output.printError(problem);
            return kExitFailure;
    }
    LinuxWatchEvents events(settings.accountFile, kills.stopToken());
    for (const Text& missing : events.problems()) {
        output.printError(missing);
    }
    WatchTimings timings = watchTimings(commandLine.intervalMinutes);
    applyTestDelays(timings);
    // Ended by a signal, the watch has done what it was asked: exit code 0, as a service manager
    // expects of a stopped service.
    // On a desktop, what changed also shows as a notification; without a session bus, nothing.
    const std::unique_ptr<DesktopNotifier> notifier = sessionBusNotifier();
    return runWatch(commandLine, settings, output, events, timings, kills.stopToken(),
                    notifier.get());
}

}  // namespace quorvel
