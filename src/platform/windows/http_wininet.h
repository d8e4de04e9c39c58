// The WinINet fetch behind httpGet, with the read chunk size it chose, so that tests can see that
// choice on real responses. The fetch (wininet_exchange.cpp), the probe (wininet_probe.cpp)
// and the abort (wininet_session.cpp) define the rest of platform/http.h on WinINet.
#pragma once

#include <cstddef>

#include "platform/http.h"

namespace quorvel {

struct WinInetFetch {
    HttpResponse response;
    std::size_t chunkSize = 0;  // the read buffer's size; 0 when the fetch never came to reading
};

// httpGet is this fetch's response.
WinInetFetch fetchWithWinInet(const HttpRequest& request);
WinInetFetch fetchWithWinInet(const Text& url, const HttpTimeouts& timeouts);

}  // namespace quorvel
