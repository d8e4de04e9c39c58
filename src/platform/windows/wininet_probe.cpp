// The connectivity probe on WinINet: one GET in a session of its own, under the probe's own user
// agent, that passes on the status line of any response.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>

#include "platform/http.h"
#include "platform/url.h"
#include "platform/windows/wininet_session.h"

namespace quorvel {

namespace {

// Wine: the request that InternetOpenUrlA makes does not take the session's time-outs, so they
// are set on each handle as it is made; the context names the time-outs.
void CALLBACK limitNewHandle(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information,
                             DWORD) {
    if (status == INTERNET_STATUS_HANDLE_CREATED && information != nullptr && context != 0) {
        const auto* created = static_cast<const INTERNET_ASYNC_RESULT*>(information);
        wininet::limitWaits(reinterpret_cast<HINTERNET>(created->dwResult),
                            *reinterpret_cast<const HttpTimeouts*>(context));
    }
}

// Whether the URL answers at all. Any response counts, a redirect included, so the probe follows
// none (Wine: WinINet's own following of redirects goes round a redirect loop for ever).
// Wine: a server that closes without a word still gives a handle; a handle without a status line
// is no response.
bool probe(const Text& url, const HttpTimeouts& timeouts) {
    const wininet::Handle session(
        ::InternetOpenA(kProbeUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) {
        return false;
    }
    wininet::limitWaits(session.get(), timeouts);
    ::InternetSetStatusCallbackA(session.get(), limitNewHandle);
    const wininet::Handle page(
        ::InternetOpenUrlA(session.get(), url.c_str(), nullptr, 0,
                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT,
                           reinterpret_cast<DWORD_PTR>(&timeouts)));
    return page && wininet::statusOf(page.get()) != 0;
}

}  // namespace

bool httpProbe(const Text& url, const HttpTimeouts& timeouts) {
    if (!splitUrl(url) || wininet::aborted()) {
        return false;
    }
    // Wine: InternetOpenUrlA goes on reading header lines for as long as a peer sends them, one a
    // second say, so no time-out of the handle ends it; the caller leaves it at the whole limit.
    const auto giveUpAt = std::chrono::steady_clock::now() +
                          std::chrono::seconds(std::max(timeouts.wholeSeconds, 1L));
    return wininet::unlessAborted<bool>([url, timeouts] { return probe(url, timeouts); }, {},
                                        giveUpAt);
}

}  // namespace quorvel
