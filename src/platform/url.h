// Taking a URL apart as the HTTP fetch needs it, escaping only the spaces of its target; and the
// reversible escaping that keeps a platform's URL parser away from two-byte characters.
#pragma once

#include <optional>

#include "platform/text.h"

namespace quorvel {

struct UrlParts {
    Text scheme;   // "http" or "https", in lower case
    Text host;     // as the URL writes it: an IPv6 address keeps its brackets
    int port = 0;  // the URL's own, else the scheme's default
    Text userName;
    Text password;
    bool hasUserInfo = false;  // the URL had user information, or credentials came apart
    // Path with query, cut before the first "#", dot segments removed from the path, each space
    // as "%20"; every other byte as it is.
    Text target;
};

// HTTP credentials handed to the fetch apart from the URL, so that they may hold any byte that a
// URL's user information could not: "/", "?", "#", "\", ":" or "@".
struct Credentials {
    Text userName;
    Text password;
};

// Limits of the parts, each counting a terminating zero byte as the platform's own client does.
// The target counts as the URL writes it: with its fragment, before any escaping.
inline constexpr std::size_t kMaxHostSize = 256;
inline constexpr std::size_t kMaxTargetSize = 2048;
inline constexpr std::size_t kMaxUserNameSize = 128;
inline constexpr std::size_t kMaxPasswordSize = 128;

// The port of a scheme when the URL names none: 443 for https, 80 for http.
inline int defaultPortOf(const Text& scheme) {
    return scheme == "https" ? 443 : 80;
}

// "scheme://[user[:password]@]host[:port][/path][?query][#fragment]".
// The authority ends at the first "/" after "://". Within it the user information ends at the
// last "@", and the user name at the first ":" of the user information: so a password may hold
// ":" and "@", and a user name may hold "@". Nothing is fetched (no result) for an empty URL,
// a scheme other than http and https, an empty host, a port other than 1 to 65535 (an empty one
// is the default), a part over its limit, or a URL that holds a control byte (below 0x20, or
// 0x7F), which could otherwise split the request.
std::optional<UrlParts> splitUrl(const Text& url);

// As above, with credentials given apart (when there are any) in place of the URL's user
// information. They are refused, like the URL, when over their limits or holding a control byte.
std::optional<UrlParts> splitUrl(const Text& url, const std::optional<Credentials>& credentials);

// The URL without its user information ("user:password@"), which ends at the last "@" of the
// authority as splitUrl has it. A text without "://" is returned as it is.
Text withoutUserInfo(const Text& url);

// The URL in ASCII alone: both bytes of each two-byte character (a byte of 0x80 and above and the
// byte after it) and every "%" as %XX. revealTwoByteCharacters turns every %XX back into its byte,
// which restores the hidden URL exactly.
Text hideTwoByteCharacters(const Text& url);
Text revealTwoByteCharacters(const Text& hidden);

}  // namespace quorvel
