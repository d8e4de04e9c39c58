// SIGTERM, SIGINT and SIGHUP during the headless run: the run is asked to stop, so that it saves
// what finished, and the process then ends as killed by that signal, which is what a shell,
// `timeout` and systemd expect of a killed program.
#pragma once

#include <signal.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace quorvel {

class TerminationWatch {
  public:
    // Blocks the three signals in the calling thread, and so in every thread it starts after
    // this, and waits for them on a thread of its own. Make it before any other thread starts.
    TerminationWatch();
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    // Stopped once one of the signals has come.
    std::stop_token stopToken() const { return stop_.get_token(); }

    // When a signal has come: flushes the standard streams and ends the process by that signal's
    // default action. Returns when none has come.
    void endAsKilledIfSignalled();

  private:
    void waitForSignal();

    sigset_t signals_{};
    std::stop_source stop_;
    std::atomic<int> caught_{0};
    std::atomic<bool> finished_{false};
    std::thread waiter_;
};

}  // namespace quorvel
