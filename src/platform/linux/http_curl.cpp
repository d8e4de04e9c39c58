// The HTTP fetch on libcurl: HTTP/1.0 GETs with the request's user agent, pre-emptive Basic
// credentials (given apart or from the URL), a body kept up to its limit, the proxy of the
// http_proxy/no_proxy environment (libcurl reads it), a bounded number of redirects that never
// carry the credentials to another host or port, and a stop that ends a transfer at once.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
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
    Text agent = kHttpUserAgent;
    Bytes body;
    std::size_t maxBodySize = kMaxBodySize;
    std::stop_token stop;
    bool stopAtHeaders = false;
    int status = 0;            // of the latest response's status line
    bool blockDone = false;    // the latest response's headers have all arrived
    bool headersDone = false;  // the headers of a final (not 1xx or 3xx) response have arrived
};

// Whether the transfer ended with a final response: its headers arrived, and it was no redirect
// that the transfer went on to follow (a redirect without a Location is final, and ends well).
bool responseArrived(const Transfer& transfer, CURLcode result) {
    return transfer.blockDone && transfer.status >= 200 &&
           (result == CURLE_OK || !isRedirectStatus(transfer.status));
}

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

// The status code of a status line ("HTTP/1.0 200 OK"); 0 when it has none.
int statusOfLine(const Text& line) {
    const std::size_t space = line.find(' ');
    int status = 0;
    if (space != Text::npos) {
        const char* digits = line.data() + space + 1;
        std::from_chars(digits, line.data() + line.size(), status);
    }
    return status;
}

// Follows the header blocks: the status of the latest, and whether its blank line has come. For
// a probe, the blank line after a final (not 1xx or 3xx) block ends the transfer.
std::size_t watchHeaders(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const Text line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->status = statusOfLine(line);
        transfer->blockDone = false;
    } else if (line == "\r\n" || line == "\n") {
        transfer->blockDone = true;
        const int klass = transfer->status / 100;
        if (klass != 1 && klass != 3) {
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

HttpFailure failureOf(CURLcode code, const Transfer& transfer) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return HttpFailure::NotResolved;
        case CURLE_COULDNT_CONNECT:
            return HttpFailure::NotConnected;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure::TimedOut;
        default:
            return stopped(transfer) ? HttpFailure::Aborted : HttpFailure::Failed;
    }
}

// Runs the transfer on a multi handle of its own, so that a stop wakes its wait at once instead
// of at the next progress call, which comes only once a second while the peer is silent.
CURLcode perform(CURL* curl, const std::stop_token& stop) {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                &curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK) {
        return CURLE_OUT_OF_MEMORY;
    }
    const std::stop_callback wake(stop, [&multi] { curl_multi_wakeup(multi.get()); });
    constexpr int kLongestWaitMilliseconds = 1000;
    int running = 1;
    while (running > 0 && curl_multi_perform(multi.get(), &running) == CURLM_OK && running > 0) {
        if (stop.stop_requested() || fetchesAborted.load()) {
            curl_multi_remove_handle(multi.get(), curl);
            return CURLE_ABORTED_BY_CALLBACK;
        }
        curl_multi_poll(multi.get(), nullptr, 0, kLongestWaitMilliseconds, nullptr);
    }
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
            result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

// The host and port of the final request, from the URL that libcurl ended at.
void finalDestination(CURL* curl, HttpResponse& response) {
    char* effective = nullptr;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK ||
        effective == nullptr || !url ||
        curl_url_set(url.get(), CURLUPART_URL, effective, 0) != CURLUE_OK) {
        return;
    }
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        response.host = host;
        // An IPv6 address comes in brackets; the response names it without them.
        if (response.host.size() > 2 && response.host.front() == '[') {
            response.host = response.host.substr(1, response.host.size() - 2);
        }
    }
    if (curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        response.port = std::atoi(port);
    }
    curl_free(host);
    curl_free(port);
}

HttpResponse fetch(const HttpRequest& request, Transfer& transfer) {
    HttpResponse response;
    const std::optional<UrlParts> parts = splitUrl(request.url, request.credentials);
    if (!parts || !isOneHeaderValue(transfer.agent) || !clientReady()) {
        return response;
    }
    if (stopped(transfer)) {
        response.failure = HttpFailure::Aborted;
        return response;
    }
    const HttpTimeouts& timeouts = request.timeouts;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                               &curl_easy_cleanup);
    if (!handle) {
        return response;
    }
    CURL* curl = handle.get();
    // The credentials travel apart from the URL, so that they may hold any byte; the target is
    // already canonical, and libcurl sends it as it stands.
    const Text address = addressOf(*parts);
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, transfer.agent.c_str());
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
    const CURLcode result = perform(curl, transfer.stop);
    // A final response whose headers arrived is the result, whatever became of its body: a body
    // cut at its limit, or by a read that failed, keeps what arrived.
    if (responseArrived(transfer, result)) {
        response.failure = HttpFailure::None;
        response.status = transfer.status;
        finalDestination(curl, response);
        response.body = std::move(transfer.body);
    } else {
        response.failure = failureOf(result, transfer);
    }
    return response;
}

}  // namespace

HttpResponse httpGet(const HttpRequest& request) {
    Transfer transfer;
    transfer.agent = request.userAgent;
    transfer.maxBodySize = request.maxBodySize;
    transfer.stop = request.stop;
    return fetch(request, transfer);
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
