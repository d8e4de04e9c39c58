// Following redirects by hand, the same on every platform that does so: which answers redirect,
// where a Location leads from the request it answered, how many are followed, and where the
// credentials may go along.
#pragma once

#include "platform/text.h"

namespace quorvel {

// Where one request of a fetch goes, as the platform's client takes the URL apart.
struct Destination {
    bool secure = false;  // https
    Text host;            // a name, or an address; an IPv6 address without its brackets
    int port = 0;
    bool hasUserInfo = false;  // credentials came with the URL or apart from it: they are sent
    Text userName;
    Text password;
    Text target;  // path with query, cut before the first "#"
};

// A fetch follows this many redirects; the answer after that ends it without a body.
inline constexpr int kMaxRedirects = 10;

// Whether an answer with this status sends the client on: 301, 302, 303, 307 and 308.
bool isRedirectStatus(int status);

// The URL of a Location header, resolved against the request that it answered: an absolute URL
// as it is, "//host/..." in the request's scheme, "/path" at the request's origin, "?query" on
// the request's path, anything else beside the last "/" of that path.
Text resolveLocation(const Destination& from, const Text& location);

// The next request of a redirect with the credentials it may carry: a URL that brings none of its
// own gets the first request's (and carries them only if that one did), but only at the same
// scheme, host (in any case) and port.
Destination withCredentialsFrom(const Destination& first, Destination next);

}  // namespace quorvel
