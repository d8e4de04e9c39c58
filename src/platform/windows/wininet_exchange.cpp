// One fetch on WinINet: HTTP/1.0 GETs with the headers that the libcurl client sends, in its order
// (Host, the Basic credentials where they may go, User-Agent, Accept), nothing taken from or
// written to the cache, the redirects followed by hand, and the final response (its status, where
// it came from, its body read in chunks up to its limit), or why none arrived.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <vector>

#include "platform/authorization.h"
#include "platform/redirect.h"
#include "platform/windows/http_wininet.h"
#include "platform/windows/wininet_destination.h"
#include "platform/windows/wininet_session.h"

namespace quorvel {

namespace {

using wininet::Handle;

constexpr std::size_t kLargestChunk = 102400;
constexpr std::size_t kChunkWithoutLength = 10240;
// Enough for the headers that are read (a Location, a Content-Length); a longer one takes a
// second call.
constexpr std::size_t kFirstHeaderBuffer = 256;

std::optional<Text> headerOf(HINTERNET request, DWORD query) {
    std::vector<char> buffer(kFirstHeaderBuffer);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto size = static_cast<DWORD>(buffer.size());
        DWORD index = 0;
        if (::HttpQueryInfoA(request, query, buffer.data(), &size, &index)) {
            return Text(buffer.data(), std::min<std::size_t>(size, buffer.size()));
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return std::nullopt;
        }
        buffer.resize(size + 1);
    }
    return std::nullopt;
}

// The Location of a redirect; nothing for any other response, which is the final one.
std::optional<Text> redirectOf(HINTERNET request) {
    const DWORD status = wininet::statusOf(request);
    return isRedirectStatus(static_cast<int>(status)) ? headerOf(request, HTTP_QUERY_LOCATION)
                                                      : std::nullopt;
}

// n + 1 bytes for a Content-Length n above zero, at most kLargestChunk; else kChunkWithoutLength.
std::size_t chunkSizeOf(HINTERNET request) {
    const std::optional<Text> length = headerOf(request, HTTP_QUERY_CONTENT_LENGTH);
    unsigned long long n = 0;
    if (length) {
        const char* end = length->data() + length->size();
        const auto [stop, error] = std::from_chars(length->data(), end, n);
        if (error == std::errc() && stop == end && n > 0) {
            return n >= kLargestChunk ? kLargestChunk : static_cast<std::size_t>(n) + 1;
        }
    }
    return kChunkWithoutLength;
}

// What one exchange needs besides where it goes.
struct Limits {
    HttpTimeouts timeouts;
    std::size_t maxBodySize = kMaxBodySize;
    std::stop_token stop;
    Text userAgent;
};

bool stopped(const Limits& limits) {
    return wininet::aborted() || limits.stop.stop_requested();
}

WinInetFetch failed(HttpFailure failure) {
    WinInetFetch fetch;
    fetch.response.failure = failure;
    return fetch;
}

// Why a request could not be sent, from the error that HttpSendRequestA left. `silenceWaited` says
// whether the call lasted at least the silence time-out.
HttpFailure failureOf(DWORD error, bool silenceWaited, const Limits& limits) {
    if (stopped(limits)) {
        return HttpFailure::Aborted;
    }
    switch (error) {
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return HttpFailure::NotResolved;
        case ERROR_INTERNET_CANNOT_CONNECT:
            return HttpFailure::NotConnected;
        case ERROR_INTERNET_TIMEOUT:
            return HttpFailure::TimedOut;
        // Wine: a receive time-out ends the call with this error, not ERROR_INTERNET_TIMEOUT; only
        // a call that waited out the silence time-out counts as timed out.
        case ERROR_INTERNET_CONNECTION_ABORTED:
            return silenceWaited ? HttpFailure::TimedOut : HttpFailure::Failed;
        default:
            return HttpFailure::Failed;
    }
}

// The host as the URL names it. Wine: the cracker leaves an IPv6 address in its brackets.
Text hostAsNamed(const Text& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

// Reads until the body ends, a read fails, the body reaches its limit (the rest is never read),
// the whole exchange has taken too long, or a stop; what arrived stays the result.
WinInetFetch readBody(HINTERNET request, const Limits& limits,
                      std::chrono::steady_clock::time_point deadline) {
    WinInetFetch fetch;
    Bytes& body = fetch.response.body;
    const std::size_t size = chunkSizeOf(request);
    const std::unique_ptr<char[]> chunk(new (std::nothrow) char[size]);
    if (!chunk) {
        return fetch;
    }
    fetch.chunkSize = size;
    for (;;) {
        // A read waits until it has filled the chunk, so a peer that drips its answer would hold
        // it for ever; each read takes only what has arrived, and the time is checked between.
        DWORD available = 0;
        DWORD received = 0;
        if (stopped(limits) || std::chrono::steady_clock::now() > deadline ||
            !::InternetQueryDataAvailable(request, &available, 0, 0) || available == 0 ||
            !::InternetReadFile(request, chunk.get(),
                                static_cast<DWORD>(std::min<std::size_t>(available, size)),
                                &received) ||
            received == 0) {
            return fetch;
        }
        const std::size_t room = limits.maxBodySize - body.size();
        body.insert(body.end(), chunk.get(), chunk.get() + std::min<std::size_t>(received, room));
        if (body.size() == limits.maxBodySize) {
            return fetch;
        }
    }
}

// WinINet is never given the credentials, and answers no challenge by itself
// (INTERNET_FLAG_NO_AUTH): the Authorization header of the request is the only place they travel,
// so a provider's 401 is the answer, and nothing is kept to be sent again elsewhere. Host is
// WinINet's own; every other header is the request's (headersOf).
Handle openRequest(HINTERNET client, HINTERNET connection, const Destination& destination) {
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                        INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_AUTH |
                        (destination.secure ? INTERNET_FLAG_SECURE : 0);
    std::lock_guard lock(wininet::requestSetupMutex());
    // The program has no proxy setting of its own: the system's applies.
    INTERNET_PROXY_INFO proxy{INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr};
    ::InternetSetOptionA(client, INTERNET_OPTION_PROXY, &proxy, sizeof proxy);
    char none[] = "";
    ::InternetSetOptionA(connection, INTERNET_OPTION_PROXY_USERNAME, none, sizeof none);
    ::InternetSetOptionA(connection, INTERNET_OPTION_PROXY_PASSWORD, none, sizeof none);
    return Handle(::HttpOpenRequestA(connection, "GET", destination.target.c_str(), "HTTP/1.0",
                                     nullptr, nullptr, flags, 0));
}

// The headers after Host, as libcurl writes them. Wine: headers given with the send go out after
// Host in the order given, where the instance's agent text or the accept types given at the open
// would come before them.
Text headersOf(const Destination& destination, const Text& userAgent) {
    Text headers;
    if (destination.hasUserInfo) {
        headers +=
            "Authorization: " + basicAuthorization(destination.userName, destination.password) +
            "\r\n";
    }
    return headers + "User-Agent: " + userAgent + "\r\nAccept: */*\r\n";
}

// One GET and its redirects; the final response, or why none arrived. Wine: WinINet's own following
// of redirects goes round a redirect loop for ever, so it is off (INTERNET_FLAG_NO_AUTO_REDIRECT)
// and the redirects are followed here, at most kMaxRedirects of them.
WinInetFetch exchange(Destination destination, const Limits& limits) {
    const HINTERNET client = wininet::clientInstance();
    if (client == nullptr) {
        return failed(HttpFailure::Failed);
    }
    const HttpTimeouts& timeouts = limits.timeouts;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(std::max(timeouts.wholeSeconds, 1L));
    // A little short of the silence time-out: WinINet's timer and this clock are not the same.
    const auto silence =
        std::chrono::seconds(std::max(timeouts.silenceSeconds, 1L)) - std::chrono::milliseconds(50);
    const Destination first = destination;
    for (int redirects = 0;; ++redirects) {
        if (stopped(limits)) {
            return failed(HttpFailure::Aborted);
        }
        const Handle connection(::InternetConnectA(client, destination.host.c_str(),
                                                   static_cast<INTERNET_PORT>(destination.port),
                                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection) {
            return failed(HttpFailure::Failed);
        }
        wininet::limitWaits(connection.get(), timeouts);
        const Handle request = openRequest(client, connection.get(), destination);
        if (!request) {
            return failed(HttpFailure::Failed);
        }
        wininet::limitWaits(request.get(), timeouts);
        if (stopped(limits)) {
            return failed(HttpFailure::Aborted);
        }
        const Text headers = headersOf(destination, limits.userAgent);
        const auto sentAt = std::chrono::steady_clock::now();
        if (!::HttpSendRequestA(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                                nullptr, 0)) {
            const DWORD error = ::GetLastError();
            const bool silenceWaited = std::chrono::steady_clock::now() - sentAt >= silence;
            return failed(failureOf(error, silenceWaited, limits));
        }
        // Wine: a peer that closes without a word still lets the request be sent; without a
        // status line no response arrived.
        const DWORD status = wininet::statusOf(request.get());
        if (status == 0) {
            return failed(stopped(limits) ? HttpFailure::Aborted : HttpFailure::Failed);
        }
        const std::optional<Text> location = redirectOf(request.get());
        if (!location) {
            WinInetFetch fetch = readBody(request.get(), limits, deadline);
            fetch.response.failure = HttpFailure::None;
            fetch.response.status = static_cast<int>(status);
            fetch.response.host = hostAsNamed(destination.host);
            fetch.response.port = destination.port;
            return fetch;
        }
        if (redirects == kMaxRedirects) {
            return failed(HttpFailure::Failed);
        }
        const std::optional<Destination> next =
            wininet::destinationOf(resolveLocation(destination, *location));
        if (!next) {
            return failed(HttpFailure::Failed);
        }
        destination = withCredentialsFrom(first, *next);
    }
}

}  // namespace

WinInetFetch fetchWithWinInet(const HttpRequest& request) {
    std::optional<Destination> destination =
        wininet::destinationOf(request.url, request.credentials);
    const Limits limits{request.timeouts, request.maxBodySize, request.stop, request.userAgent};
    if (!destination || !isOneHeaderValue(request.userAgent)) {
        return failed(HttpFailure::Failed);
    }
    if (stopped(limits)) {
        return failed(HttpFailure::Aborted);
    }
    // The exchange keeps to the limit on the whole exchange itself, except inside a call that
    // never returns: the caller then leaves it, a read's silence time-out after that limit.
    // Wine: HttpSendRequestA goes on reading header lines for as long as a peer sends them.
    const auto giveUpAt = std::chrono::steady_clock::now() +
                          std::chrono::seconds(std::max(request.timeouts.wholeSeconds, 1L) +
                                               std::max(request.timeouts.silenceSeconds, 1L));
    // The exchange's own until it ends: one that the caller leaves may still write it.
    auto result = std::make_shared<WinInetFetch>();
    const wininet::Wait wait =
        wininet::finishedUnlessAborted([result, destination = std::move(*destination),
                                        limits] { *result = exchange(destination, limits); },
                                       request.stop, giveUpAt);
    switch (wait) {
        case wininet::Wait::Finished:
            return std::move(*result);
        case wininet::Wait::Stopped:
            return failed(HttpFailure::Aborted);
        case wininet::Wait::GaveUp:
            return failed(HttpFailure::TimedOut);
        case wininet::Wait::NotStarted:
            break;
    }
    return failed(HttpFailure::Failed);
}

WinInetFetch fetchWithWinInet(const Text& url, const HttpTimeouts& timeouts) {
    return fetchWithWinInet(requestFor(url, timeouts));
}

HttpResponse httpGet(const HttpRequest& request) {
    return fetchWithWinInet(request).response;
}

}  // namespace quorvel
