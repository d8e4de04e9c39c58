// A URL made canonical by WinINet and cracked into the host, port and target of a request, with
// the user information taken apart by the core's splitter.
#include "platform/windows/wininet_destination.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <vector>

namespace quorvel::wininet {

namespace {

// The cracker's buffers are sized by the core's limits, which are WinINet's own.
static_assert(kMaxHostSize == INTERNET_MAX_HOST_NAME_LENGTH);
static_assert(kMaxTargetSize == INTERNET_MAX_PATH_LENGTH);
static_assert(kMaxUserNameSize == INTERNET_MAX_USER_NAME_LENGTH);
static_assert(kMaxPasswordSize == INTERNET_MAX_PASSWORD_LENGTH);

// Wine: InternetCanonicalizeUrlA cuts off the end of a URL that holds two-byte characters. So the
// canonicaliser is shown the URL with them hidden in ASCII escapes, which are turned back after.
std::optional<Text> canonicalUrlOf(const Text& url) {
    const Text hidden = hideTwoByteCharacters(url);
    std::vector<char> buffer(INTERNET_MAX_URL_LENGTH);
    auto size = static_cast<DWORD>(buffer.size());
    if (!::InternetCanonicalizeUrlA(hidden.c_str(), buffer.data(), &size, ICU_NO_ENCODE)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            return std::nullopt;
        }
        buffer.resize(size);  // the size that the call asked for
        if (!::InternetCanonicalizeUrlA(hidden.c_str(), buffer.data(), &size, ICU_NO_ENCODE)) {
            return std::nullopt;
        }
    }
    return revealTwoByteCharacters(Text(buffer.data(), std::min<std::size_t>(size, buffer.size())));
}

}  // namespace

// The core's splitter takes the user information apart on every platform: it ends at the last "@"
// of the authority, and the user name at its first ":". WinINet's cracker would end it at the
// first "@" and could take the host out of a password, so it sees the URL without it.
std::optional<Destination> destinationOf(const Text& url,
                                         const std::optional<Credentials>& credentials) {
    const std::optional<UrlParts> parts = splitUrl(url, credentials);
    if (!parts) {
        return std::nullopt;
    }
    const std::optional<Text> canonical = canonicalUrlOf(withoutUserInfo(url));
    if (!canonical) {
        return std::nullopt;
    }
    char scheme[INTERNET_MAX_SCHEME_LENGTH];
    char host[kMaxHostSize];
    char path[kMaxTargetSize];
    URL_COMPONENTSA components{};
    components.dwStructSize = sizeof components;
    components.lpszScheme = scheme;
    components.dwSchemeLength = sizeof scheme;
    components.lpszHostName = host;
    components.dwHostNameLength = sizeof host;
    components.lpszUrlPath = path;
    components.dwUrlPathLength = sizeof path;
    if (!::InternetCrackUrlA(canonical->c_str(), 0, 0, &components)) {
        return std::nullopt;
    }
    Destination destination;
    destination.secure = components.nScheme == INTERNET_SCHEME_HTTPS;
    destination.host.assign(host, components.dwHostNameLength);
    destination.port = components.nPort;
    destination.hasUserInfo = parts->hasUserInfo;
    destination.userName = parts->userName;
    destination.password = parts->password;
    const Text target(path, components.dwUrlPathLength);
    destination.target = target.substr(0, target.find('#'));
    return destination;
}

}  // namespace quorvel::wininet
