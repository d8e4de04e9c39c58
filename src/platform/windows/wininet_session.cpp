// The WinINet client instance that every fetch shares, the handles' time-outs and status, and the
// abort: each exchange runs on a thread of its own that the caller can leave.
#include "platform/windows/wininet_session.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <system_error>
#include <thread>

namespace quorvel::wininet {

namespace {

// What every fetch shares. It is made once and never destroyed, so that an exchange abandoned
// by an abort can still finish while the process ends.
struct Shared {
    std::mutex clientMutex;
    HINTERNET client = nullptr;
    std::mutex requestSetupMutex;
    std::mutex exchangeMutex;
    std::condition_variable exchangeEnded;
    std::atomic<bool> aborted{false};
};

Shared& shared() {
    static Shared* const instance = new Shared;
    return *instance;
}

constexpr DWORD kMillisecondsPerSecond = 1000;

DWORD millisecondsOf(long seconds) {
    constexpr long kLongest = 24L * 60 * 60;  // a day: beyond any use, and within a DWORD
    return static_cast<DWORD>(std::clamp(seconds, 1L, kLongest)) * kMillisecondsPerSecond;
}

}  // namespace

// Wine: refuses to change the access mode of an instance once it is open, so one opened for direct
// access would never use the system's proxy there. The instance takes the system's proxy settings
// from the start, and each request sets that mode again.
// The instance has no agent text: WinINet would add its User-Agent header after the request's own,
// so each request writes that header itself, in the place where libcurl puts it.
HINTERNET clientInstance() {
    Shared& state = shared();
    std::lock_guard lock(state.clientMutex);
    if (state.client == nullptr) {
        state.client = ::InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    }
    return state.client;
}

std::mutex& requestSetupMutex() {
    return shared().requestSetupMutex;
}

bool aborted() {
    return shared().aborted.load();
}

DWORD statusOf(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    DWORD index = 0;
    const bool known = ::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                                        &status, &size, &index);
    return known ? status : 0;
}

void limitWaits(HINTERNET handle, const HttpTimeouts& timeouts) {
    DWORD connect = millisecondsOf(timeouts.connectSeconds);
    DWORD silence = millisecondsOf(timeouts.silenceSeconds);
    ::InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    ::InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &silence, sizeof silence);
    ::InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &silence, sizeof silence);
}

// Wine: closing a handle does not end a call that is blocked on it, and closing a handle that
// another thread may still use could hit a handle made since with the same value. So each exchange
// runs on a thread of its own that alone touches its handles, while the caller waits for it, the
// abort, a stop, or the time it gives the exchange, whichever comes first. An abandoned exchange
// ends by its own time-outs, and its bytes are dropped.
Wait finishedUnlessAborted(std::function<void()> work, std::stop_token stop,
                           std::optional<std::chrono::steady_clock::time_point> giveUpAt) {
    Shared& state = shared();
    auto done = std::make_shared<bool>(false);  // guarded by exchangeMutex
    try {
        std::thread([&state, done, work = std::move(work)] {
            work();
            {
                std::lock_guard lock(state.exchangeMutex);
                *done = true;
            }
            state.exchangeEnded.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return Wait::NotStarted;
    }
    // A stop request wakes the caller as the abort does.
    const std::stop_callback wake(stop, [&state] {
        std::lock_guard lock(state.exchangeMutex);
        state.exchangeEnded.notify_all();
    });
    std::unique_lock lock(state.exchangeMutex);
    const auto over = [&] { return *done || state.aborted.load() || stop.stop_requested(); };
    if (giveUpAt) {
        state.exchangeEnded.wait_until(lock, *giveUpAt, over);
    } else {
        state.exchangeEnded.wait(lock, over);
    }
    // Work that ended counts, even when a stop came at the same moment.
    if (*done) {
        return Wait::Finished;
    }
    return state.aborted.load() || stop.stop_requested() ? Wait::Stopped : Wait::GaveUp;
}

}  // namespace quorvel::wininet

namespace quorvel {

void abortAllHttpFetches() {
    wininet::Shared& state = wininet::shared();
    {
        std::lock_guard lock(state.exchangeMutex);
        state.aborted = true;
    }
    state.exchangeEnded.notify_all();
}

}  // namespace quorvel
