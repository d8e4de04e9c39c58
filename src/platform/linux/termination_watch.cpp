// The signal watch of the headless run: a thread that waits for the signals with sigwait, so that
// the stop is requested outside any signal handler.
#include "platform/linux/termination_watch.h"

#include <pthread.h>

#include <cstdio>

namespace quorvel {

TerminationWatch::TerminationWatch() {
    sigemptyset(&signals_);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&signals_, signal);
    }
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    waiter_ = std::thread([this] { waitForSignal(); });
}

TerminationWatch::~TerminationWatch() {
    finished_ = true;
    // A signal of the set, sent to the waiter alone, ends its wait.
    pthread_kill(waiter_.native_handle(), SIGTERM);
    waiter_.join();
}

void TerminationWatch::waitForSignal() {
    int signal = 0;
    while (sigwait(&signals_, &signal) != 0) {
    }
    if (!finished_.load()) {
        caught_ = signal;
        stop_.request_stop();
    }
}

void TerminationWatch::endAsKilledIfSignalled() {
    const int signal = caught_.load();
    if (signal == 0) {
        return;
    }
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    // Raised while blocked, it waits for this thread to unblock it, and then ends the process.
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
}

}  // namespace quorvel
