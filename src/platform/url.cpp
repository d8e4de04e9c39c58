// The URL splitter behind the HTTP fetch and the escaping that hides two-byte characters from a
// platform's URL parser, the same on every platform.
#include "platform/url.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace quorvel {

namespace {

bool holdsControlByte(const Text& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // The cast matters: as a plain char, a byte of 0x80 or above may be negative and would
        // pass the < 0x20 test, so every two-byte character would count as a control byte.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// "/a/./b/../c" becomes "/a/c", "/a/b/.." becomes "/a/"; the path comes without its query.
Text removeDotSegments(const Text& path) {
    // Each segment after the leading "/" is kept, or for ".." drops the last kept one; ".." with
    // nothing kept is ignored, so "/.." gives "/".
    std::vector<Text> kept;
    std::size_t start = 1;  // the path starts with "/"
    bool endsInDirectory = false;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == Text::npos) {
            slash = path.size();
        }
        const Text segment = path.substr(start, slash - start);
        // Only the last segment's value survives the loop, so a path ending in "." or ".." gets a
        // trailing "/".
        endsInDirectory = segment == "." || segment == "..";
        if (segment == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (segment != ".") {
            kept.push_back(segment);
        }
        start = slash + 1;
    }
    Text result;
    for (const Text& segment : kept) {
        result.push_back('/');
        result.append(segment);
    }
    if (result.empty() || endsInDirectory) {
        result += "/";
    }
    return result;
}

// The target as it is sent: the fragment cut off, the path's dot segments removed, each space as
// "%20".
Text canonicalTarget(const Text& withFragment) {
    // The fragment is cut first so that a '?' inside it cannot start the query, and the query
    // keeps its dots: "/a/../b?q=1 2#f" gives "/b?q=1%202".
    const Text target = withFragment.substr(0, withFragment.find('#'));
    const std::size_t query = target.find('?');
    const Text path = target.substr(0, query);
    Text canonical = path.empty() ? Text(1, '/') : removeDotSegments(path);
    if (query != Text::npos) {
        canonical += target.substr(query);
    }
    // A space would end the request line early; it goes as "%20", every other byte as it is.
    Text escaped;
    for (char c : canonical) {
        if (c == ' ') {
            escaped.append("%20");
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

// The value of a hexadecimal digit in either case; -1 for any other byte.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // asciiLowerCase lets "A" to "F" count like "a" to "f".
    const char lower = asciiLowerCase(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

std::optional<UrlParts> splitUrl(const Text& url) {
    if (url.empty() || holdsControlByte(url)) {
        return std::nullopt;
    }
    UrlParts parts;
    // The first "://" ends the scheme, which is lowered so that "HTTP" passes; every scheme but
    // http and https is refused.
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == Text::npos) {
        return std::nullopt;
    }
    parts.scheme = url.substr(0, schemeEnd);
    std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(), asciiLowerCase);
    if (parts.scheme != "http" && parts.scheme != "https") {
        return std::nullopt;
    }
    const std::size_t authorityStart = schemeEnd + 3;
    // The authority runs to the first "/" after "://", or to the URL's end when there is none; the
    // target is then empty and becomes "/".
    const std::size_t pathStart = std::min(url.find('/', authorityStart), url.size());
    Text authority = url.substr(authorityStart, pathStart - authorityStart);

    // The last '@' ends the user info and the first ':' in it ends the name, so a password may
    // hold ':' and a name '@': "u@x:p:q@h" gives name "u@x", password "p:q".
    const std::size_t at = authority.rfind('@');
    if (at != Text::npos) {
        const Text userInfo = authority.substr(0, at);
        const std::size_t colon = userInfo.find(':');
        parts.userName = userInfo.substr(0, colon);
        parts.password = colon == Text::npos ? Text() : userInfo.substr(colon + 1);
        parts.hasUserInfo = true;
        authority = authority.substr(at + 1);
    }

    parts.port = defaultPortOf(parts.scheme);
    // A ":" inside an IPv6 address's brackets starts no port.
    const std::size_t colon = authority.rfind(':');
    // A colon with a ']' after it lies inside IPv6 brackets: "[::1]" keeps the default port and
    // its brackets in the host, while "[::1]:8080" takes port 8080.
    if (colon != Text::npos && authority.find(']', colon) == Text::npos) {
        const Text port = authority.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // An empty port, as in "h:", keeps the scheme's default; anything else must be decimal
        // digits alone with a value from 1 to 65535, so "h:0", "h:+80" and "h:65536" are refused.
        if (!port.empty() && (error != std::errc() || end != port.data() + port.size() ||
                              value <= 0 || value > 65535)) {
            return std::nullopt;
        }
        if (!port.empty()) {
            parts.port = value;
        }
        authority = authority.substr(0, colon);
    }
    parts.host = authority;
    const Text target = url.substr(pathStart);
    parts.target = canonicalTarget(target);

    // Each limit is exclusive, and the target is measured as written, fragment and dot segments
    // included, not as it is sent.
    if (parts.host.empty() || parts.host.size() >= kMaxHostSize ||
        target.size() >= kMaxTargetSize || parts.userName.size() >= kMaxUserNameSize ||
        parts.password.size() >= kMaxPasswordSize) {
        return std::nullopt;
    }
    return parts;
}

std::optional<UrlParts> splitUrl(const Text& url, const std::optional<Credentials>& credentials) {
    std::optional<UrlParts> parts = splitUrl(url);
    if (!parts || !credentials) {
        return parts;
    }
    // Separate credentials replace any in the URL, under the same control-byte and size rules;
    // without them, or when the URL itself fails, the split is returned unchanged.
    if (holdsControlByte(credentials->userName) || holdsControlByte(credentials->password) ||
        credentials->userName.size() >= kMaxUserNameSize ||
        credentials->password.size() >= kMaxPasswordSize) {
        return std::nullopt;
    }
    parts->userName = credentials->userName;
    parts->password = credentials->password;
    parts->hasUserInfo = true;
    return parts;
}

Text withoutUserInfo(const Text& url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == Text::npos) {
        return url;
    }
    const std::size_t authority = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(url.find('/', authority), url.size());
    const std::size_t at = url.substr(authority, authorityEnd - authority).rfind('@');
    return at == Text::npos ? url : url.substr(0, authority) + url.substr(authority + at + 1);
}

Text hideTwoByteCharacters(const Text& url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    Text hidden;
    std::size_t trailBytes = 0;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Any byte of 0x80 or above starts a two-byte character, so it and the byte after it are
        // escaped even when that second byte is ASCII, such as 0x5C, which a parser would read as
        // "\".
        if (byte >= 0x80 && trailBytes == 0) {
            trailBytes = 2;  // this lead byte and the byte after it
        }
        // Each '%' is escaped as well, so revealTwoByteCharacters gives back exactly the bytes
        // given: "a\xB0\xA1%" becomes "a%B0%A1%25".
        if (trailBytes > 0 || c == '%') {
            hidden += '%';
            hidden += kHex[byte >> 4];
            hidden += kHex[byte & 0xF];
        } else {
            hidden += c;
        }
        trailBytes = trailBytes > 0 ? trailBytes - 1 : 0;
    }
    return hidden;
}

Text revealTwoByteCharacters(const Text& hidden) {
    Text url;
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        // The i + 2 bound makes sure both digits exist; a '%' without two hex digits after it, or
        // among the last two bytes, stays as it is.
        const int high = i + 2 < hidden.size() && hidden[i] == '%' ? hexValue(hidden[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(hidden[i + 2]) : -1;
        if (low >= 0) {
            url += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            url += hidden[i];
        }
    }
    return url;
}

}  // namespace quorvel
