// What every WinINet fetch and probe of the process shares: the client instance, the handles'
// owner, the time-outs set on a handle, a response's status, and the abort that ends every
// exchange at once.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "platform/http.h"

namespace quorvel::wininet {

struct HandleCloser {
    void operator()(void* handle) const { ::InternetCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The process-wide client instance, made by the first fetch; null when it could not be made (the
// next fetch tries again). It introduces itself by no agent text: each request names its own.
HINTERNET clientInstance();

// Held while a request is set up: setting the client instance's proxy replaces the proxy text that
// a request being opened reads, so those two steps are never interleaved.
std::mutex& requestSetupMutex();

// Whether abortAllHttpFetches has been called.
bool aborted();

// The response's status code; 0 when it has none.
DWORD statusOf(HINTERNET request);

// A handle passes its time-outs on to the handles made from it afterwards.
void limitWaits(HINTERNET handle, const HttpTimeouts& timeouts);

// How a caller's wait for an exchange ended.
enum class Wait {
    Finished,    // the work ended: what it wrote may be read
    Stopped,     // the abort or a stop came first
    GaveUp,      // giveUpAt came first
    NotStarted,  // no thread could be started for it
};

// Runs the work on a thread of its own and waits for it, the abort, a stop, or giveUpAt, whichever
// comes first. An abandoned work goes on by itself, so whatever it writes must be its own.
Wait finishedUnlessAborted(std::function<void()> work, std::stop_token stop,
                           std::optional<std::chrono::steady_clock::time_point> giveUpAt);

// The work's result, or an empty one when it did not end in time.
template <typename Result>
Result unlessAborted(std::function<Result()> work, std::stop_token stop = {},
                     std::optional<std::chrono::steady_clock::time_point> giveUpAt = {}) {
    auto result = std::make_shared<Result>();
    const Wait wait = finishedUnlessAborted([result, work = std::move(work)] { *result = work(); },
                                            stop, giveUpAt);
    return wait == Wait::Finished ? std::move(*result) : Result{};
}

}  // namespace quorvel::wininet
