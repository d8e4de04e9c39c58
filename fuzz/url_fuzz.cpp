// Fuzzes the URL splitter: whatever it accepts must be parts that the HTTP client can send as they
// are, and putting the parts back together must split into the same parts again.
#include <algorithm>

#include "fuzz_support.h"
#include "platform/url.h"

using namespace quorvel;
using fuzz::require;

namespace {

bool holdsControlByte(const Text& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

Text writtenOut(const UrlParts& parts) {
    Text url = parts.scheme + "://";
    if (parts.hasUserInfo) {
        url += parts.userName + ":" + parts.password + "@";
    }
    return url + parts.host + ":" + std::to_string(parts.port) + parts.target;
}

bool sameParts(const UrlParts& a, const UrlParts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port &&
           a.userName == b.userName && a.password == b.password && a.hasUserInfo == b.hasUserInfo &&
           a.target == b.target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = splitUrl(fuzz::inputText(data, size));
    if (!parts) {
        return 0;
    }
    require(parts->scheme == "http" || parts->scheme == "https", "the scheme is http or https");
    require(!parts->host.empty() && parts->host.size() < kMaxHostSize, "the host fits");
    require(parts->userName.size() < kMaxUserNameSize, "the user name fits");
    require(parts->password.size() < kMaxPasswordSize, "the password fits");
    require(parts->port > 0 && parts->port <= 65535, "the port is a port");
    require(parts->hasUserInfo || (parts->userName.empty() && parts->password.empty()),
            "credentials come only from user information");
    require(!parts->target.empty() && parts->target.front() == '/', "the target is a path");
    for (const Text* part : {&parts->host, &parts->userName, &parts->password, &parts->target}) {
        require(!holdsControlByte(*part), "no part holds a control byte");
    }
    require(parts->target.find(' ') == Text::npos, "no space ends the request line early");
    require(parts->target.find('#') == Text::npos, "the fragment is never sent");
    require(parts->host.find('/') == Text::npos, "the host holds no path");
    require(parts->host.find('@') == Text::npos, "no credential is taken for the host");
    require(parts->userName.find(':') == Text::npos, "the user name holds no separator");

    // The parts name one request: written out again, they split into themselves. Only a target
    // that grew past its limit by escaping its spaces may be refused the second time.
    const auto again = splitUrl(writtenOut(*parts));
    if (again) {
        require(sameParts(*parts, *again), "the parts written out split into the same parts");
    } else {
        require(parts->target.size() >= kMaxTargetSize, "the parts written out split again");
    }
    return 0;
}
