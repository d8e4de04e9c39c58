// The HTTP fetch facility: one GET, and what came of it: how it failed, or the final response's
// status, host and body, whatever its status. Each platform implements it on its own HTTP client;
// it may run on several threads at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stop_token>

#include "platform/text.h"
#include "platform/url.h"

namespace quorvel {

// The platform client's own limits, so that no request can hang for ever: a connection that takes
// longer than `connectSeconds` fails, and so does an exchange that receives nothing for
// `silenceSeconds`. A peer that drips its answer a byte at a time is cut off after
// `wholeSeconds`, keeping what arrived.
struct HttpTimeouts {
    // A constructor rather than an aggregate, so that callers name only the limits they change.
    HttpTimeouts(long connect = 60, long silence = 30, long whole = 300)
        : connectSeconds(connect), silenceSeconds(silence), wholeSeconds(whole) {}

    long connectSeconds;
    long silenceSeconds;
    long wholeSeconds;
};

inline constexpr char kHttpUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// The connectivity probe introduces itself apart from the fetches.
inline constexpr char kProbeUserAgent[] = "test";

// The most of a body that a fetch keeps: far beyond any answer of a provider or an echo, small
// enough that a peer sending without end cannot exhaust the memory. The transfer ends there.
inline constexpr std::size_t kMaxBodySize = std::size_t{1} << 20;

struct HttpRequest {
    Text url;
    // How the program introduces itself in the request's User-Agent header.
    Text userAgent = kHttpUserAgent;
    // Sent as the request's Basic credentials in place of any user information in the URL.
    std::optional<Credentials> credentials;
    HttpTimeouts timeouts;
    std::size_t maxBodySize = kMaxBodySize;
    // Once a stop is requested, the fetch sends nothing more and ends with what it has.
    std::stop_token stop;
};

// Whether a text can go out as one header value as it stands: the clients write the user agent
// unchecked, so a line break or another control byte in it could add headers of its own.
inline bool isOneHeaderValue(const Text& text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// A request without credentials of its own, with the usual body limit.
inline HttpRequest requestFor(const Text& url, const HttpTimeouts& timeouts) {
    HttpRequest request;
    request.url = url;
    request.timeouts = timeouts;
    return request;
}

// How a fetch ended before a final response arrived, as far as the client can tell.
enum class HttpFailure {
    None,          // a final response arrived: its status, host and body are the result
    NotResolved,   // the host's name (or the proxy's) could not be resolved
    NotConnected,  // no connection was made: refused, unreachable, or the connect time-out
    TimedOut,      // connected, but no response came in time
    Aborted,       // a stop or the program's abort ended it
    Failed,        // anything else: a URL that may not be fetched, a broken connection, a redirect
                   // loop
};

struct HttpResponse {
    HttpFailure failure = HttpFailure::Failed;
    // Of the final response, after any redirects: its status code, and the host and port that
    // its request went to (the host as the URL names it, an IPv6 address without brackets).
    // 0 and empty when none arrived.
    int status = 0;
    Text host;
    int port = 0;
    // The body of the final response, as far as it arrived, up to the request's limit.
    Bytes body;
};

// One GET and what came of it. A read that fails after some bytes keeps them, and so does a body
// cut at its size limit: the response still counts as arrived.
HttpResponse httpGet(const HttpRequest& request);

// The body of the final response to a GET; empty when the fetch failed or the body was empty.
inline Bytes httpGetBytes(const HttpRequest& request) {
    return httpGet(request).body;
}
inline Bytes httpGetBytes(const Text& url, const HttpTimeouts& timeouts = {}) {
    return httpGet(requestFor(url, timeouts)).body;
}

// Whether a GET of the URL receives the headers of a response, whatever its status. The body is
// not read.
bool httpProbe(const Text& url, const HttpTimeouts& timeouts = {});

// Ends every fetch in progress at once and makes later fetches fail: the program is closing.
void abortAllHttpFetches();

}  // namespace quorvel
