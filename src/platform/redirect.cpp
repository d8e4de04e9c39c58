// The redirect policy of a fetch that follows redirects itself: pure decisions on texts, so that
// every platform's suite checks them.
#include "platform/redirect.h"

#include <algorithm>
#include <string>

namespace quorvel {

namespace {

// "scheme://[host]:port" of a request, with its port even where it is the scheme's default.
Text originOf(const Destination& destination) {
    const bool literal = destination.host.find(':') != Text::npos;  // an IPv6 address
    return Text(destination.secure ? "https://" : "http://") + (literal ? "[" : "") +
           destination.host + (literal ? "]" : "") + ":" + std::to_string(destination.port);
}

bool sameOrigin(const Destination& a, const Destination& b) {
    // Scheme and port must match exactly, the host only up to the case of ASCII letters.
    return a.secure == b.secure && a.port == b.port && equalIgnoringAsciiCase(a.host, b.host);
}

bool startsWithScheme(const Text& location) {
    Text start = location.substr(0, 8);
    std::transform(start.begin(), start.end(), start.begin(), asciiLowerCase);
    return start.starts_with("http://") || start.starts_with("https://");
}

}  // namespace

bool isRedirectStatus(int status) {
    constexpr int kMovedPermanently = 301;
    constexpr int kFound = 302;
    constexpr int kSeeOther = 303;
    constexpr int kTemporaryRedirect = 307;
    constexpr int kPermanentRedirect = 308;
    // Any other status, 300 and 304 included, gives false.
    return status == kMovedPermanently || status == kFound || status == kSeeOther ||
           status == kTemporaryRedirect || status == kPermanentRedirect;
}

Text resolveLocation(const Destination& from, const Text& location) {
    if (startsWithScheme(location)) {
        return location;
    }
    if (location.starts_with("//")) {
        return (from.secure ? "https:" : "http:") + location;
    }
    if (location.starts_with("/")) {
        return originOf(from) + location;
    }
    // The query is dropped before the last "/" is looked for: from target "/a/b?x=1", "c" resolves
    // to the origin + "/a/c" and "?y" to the origin + "/a/b?y".
    const Text path = from.target.substr(0, from.target.find('?'));
    if (location.starts_with("?")) {
        return originOf(from) + path + location;
    }
    return originOf(from) + path.substr(0, path.rfind('/') + 1) + location;
}

Destination withCredentialsFrom(const Destination& first, Destination next) {
    // A URL with credentials of its own keeps them; without them, a change of scheme (https to
    // http, say) or of port leaves next with none.
    if (!next.hasUserInfo && sameOrigin(next, first)) {
        next.hasUserInfo = first.hasUserInfo;
        next.userName = first.userName;
        next.password = first.password;
    }
    return next;
}

}  // namespace quorvel
