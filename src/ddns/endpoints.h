// The provider's hosts and the HTTP time-outs: the program's constants, gathered in one place.
// Tests pass their own endpoints (a loopback server, short time-outs) where the program passes
// these.
#pragma once

#include "platform/http.h"
#include "platform/text.h"

namespace quorvel {

// The dynamic-DNS provider's update endpoint and its IP-echo endpoint, whose answer at
// IP_ECHO_PATH is the address that the request came from.
inline constexpr char UPDATE_HOST[] = "members.3322.net";
inline constexpr char IP_ECHO_HOST[] = "ip.3322.net";
inline constexpr char IP_ECHO_PATH[] = "/";
// A public web site whose home page answers HTTP: reaching it means the Internet is there.
inline constexpr char CONNECTIVITY_PROBE_HOST[] = "www.baidu.com";

// How the program introduces itself to the provider and to its IP echo: "Quorvel/<version>". The
// provider's API page says that it may block generic agents, so every update names the client.
Text programUserAgent();

// The host (with a port, in tests) that each kind of request goes to, and the agent that the
// updates and the echo lookup send (the connectivity probe introduces itself apart).
struct DdnsEndpoints {
    Text update = UPDATE_HOST;
    Text ipEcho = IP_ECHO_HOST;
    Text probe = CONNECTIVITY_PROBE_HOST;
    HttpTimeouts timeouts;
    Text userAgent = programUserAgent();
};

}  // namespace quorvel
