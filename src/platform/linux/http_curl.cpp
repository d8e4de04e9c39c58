// The HTTP fetch on libcurl: HTTP/1.0 GETs with the program's user agent, pre-emptive Basic
// credentials (given apart or from the URL), a body kept up to its limit, the proxy of the
// http_proxy/no_proxy environment (libcurl reads it), and a bounded number of redirects that never
// carry the credentials to another host or port.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/http.h"
#include "platform/redirect.h"
#include "platform/url.h"

namespace quorvel {

namespace {

std::atomic<bool> fetchesAborted{false};

// The process-wide client instance: libcurl's global state, set up at most once, by whichever
// thread fetches first; a failed set-up is tried again by the next fetch.
bool clientReady() {
    static std::mutex mutex;
    static bool ready = false;
    std::lock_guard lock(mutex);
    if (!ready) {
        ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    return ready;
}

// The URL without its user information. Built one piece at a time: GCC 12 at -O3 mistakes a
// chain of string concatenations here for overlapping copies (a false -Wrestrict).
Text addressOf(const UrlParts& parts) {
    Text text = parts.scheme;
    text.append("://");
    text.append(parts.host);
    if (parts.port != defaultPortOf(parts.scheme)) {
        text.push_back(':');
        text.append(std::to_string(parts.port));
    }
    text.append(parts.target);
    return text;
}

struct Transfer {
    const char* agent = kHttpUserAgent;
    Bytes body;
    std::size_t maxBodySize = kMaxBodySize;
    std::stop_token stop;
    bool stopAtHeaders = false;
    bool inInterimBlock = false;  // the headers of a 1xx or 3xx response
    bool headersDone = false;     // a final response's headers have arrived
};

bool stopped(const Transfer& transfer) {
    return fetchesAborted.load() || transfer.stop.stop_requested();
}

// Keeps the body up to its limit. Taking fewer bytes than were given ends the transfer, which is
// the only way to stop a body that announced no length.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t given = size * count;
    const std::size_t taken = std::min(given, transfer->maxBodySize - transfer->body.size());
    transfer->body.insert(transfer->body.end(), data, data + taken);
    return taken;
}

// For a probe: the blank line after a final (not 1xx or 3xx) header block ends the transfer.
std::size_t watchHeaders(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const Text line(data, size * count);
    if (line.starts_with("HTTP/")) {
        const std::size_t space = line.find(' ');
        const char klass = space == Text::npos || space + 1 >= line.size() ? '2' : line[space + 1];
        transfer->inInterimBlock = klass == '1' || klass == '3';
    } else if (line == "\r\n" || line == "\n") {
        if (!transfer->inInterimBlock) {
            transfer->headersDone = true;
            if (transfer->stopAtHeaders) {
                return 0;
            }
        }
    }
    return size * count;
}

int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stopped(*static_cast<const Transfer*>(user)) ? 1 : 0;
}

// Called on each connection just before a request goes out: after a stop, nothing more is sent.
int beforeSending(void* user, char*, char*, int, int) {
    return stopped(*static_cast<const Transfer*>(user)) ? CURL_PREREQFUNC_ABORT
                                                        : CURL_PREREQFUNC_OK;
}

void fetch(const HttpRequest& request, Transfer& transfer) {
    const std::optional<UrlParts> parts = splitUrl(request.url, request.credentials);
    if (!parts || stopped(transfer) || !clientReady()) {
        return;
    }
    const HttpTimeouts& timeouts = request.timeouts;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                               &curl_easy_cleanup);
    if (!handle) {
        return;
    }
    CURL* curl = handle.get();
    // The credentials travel apart from the URL, so that they may hold any byte; the target is
    // already canonical, and libcurl sends it as it stands.
    const Text address = addressOf(*parts);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, transfer.agent);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeouts.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.silenceSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeouts.wholeSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, beforeSending);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, watchHeaders);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (parts->hasUserInfo) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, parts->userName.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, parts->password.c_str());
    }
    // Whatever the outcome, the bytes that arrived are the result.
    curl_easy_perform(curl);
}

}  // namespace

Bytes httpGetBytes(const HttpRequest& request) {
    Transfer transfer;
    transfer.maxBodySize = request.maxBodySize;
    transfer.stop = request.stop;
    fetch(request, transfer);
    return std::move(transfer.body);  // what arrived before a failed read stays the result
}

Bytes httpGetBytes(const Text& url, const HttpTimeouts& timeouts) {
    return httpGetBytes(requestFor(url, timeouts));
}

bool httpProbe(const Text& url, const HttpTimeouts& timeouts) {
    Transfer transfer;
    transfer.agent = kProbeUserAgent;
    transfer.stopAtHeaders = true;
    fetch(requestFor(url, timeouts), transfer);
    return transfer.headersDone;
}

void abortAllHttpFetches() {
    fetchesAborted = true;
}

}  // namespace quorvel
