// The handler of the termination signals and the socket through which it reaches the loop.
#include "platform/linux/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace quorvel {

namespace {

int signalPipe[2] = {-1, -1};

// Read by the signal handler, so it has to be lock-free.
std::atomic<bool> windowShown{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onTerminationSignal(int) {
    // Before the window is first shown there is nothing to save, and the UI thread may be blocked
    // in the start-up lookup, where no loop would read the pipe: the program ends here and now.
    if (!windowShown.load()) {
        ::_exit(0);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

void installHandler() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void handleTerminationSignals() {
    windowShown = false;
    if (signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    installHandler();
}

void endAtOnceOnTermination() {
    windowShown = false;
    installHandler();
}

void markWindowShown() {
    windowShown = true;
}

int terminationSignalDescriptor() {
    return signalPipe[0];
}

}  // namespace quorvel
