// At start-up: is the Internet there, and which public address does the provider see?
#pragma once

#include <cstddef>
#include <optional>

#include "ddns/endpoints.h"

namespace quorvel {

inline constexpr char kOfflineMessage[] = "未与互联网连接！";

// The most of the IP-echo answer that is kept: an address and a line end take a few dozen bytes,
// and the text goes into a list cell, so an endless answer is cut well before it could hurt.
inline constexpr std::size_t kMaxEchoSize = 64 * 1024;

// 1 when the system reports a connection and the probe page answers, else 0.
int isInternetConnected(const DdnsEndpoints& endpoints = {});

// What the IP-echo endpoint told a run that checks its answer.
struct PublicAddress {
    // The public address, only from a 200 answer of the echo host itself whose body is one
    // public address (blanks and line ends around it aside).
    std::optional<Text> address;
    HttpFailure failure = HttpFailure::Failed;  // of the request, None when an answer came
};
PublicAddress lookUpPublicAddress(const DdnsEndpoints& endpoints, const Text& userAgent);

// The window shows only after the start-up's two requests, the probe and the echo, so each has
// limits of its own: at most kStartupWholeSeconds in all and kStartupSilenceSeconds without a
// byte. A client that notices a silence only after its whole limit (WinINet) still ends both
// within 4 + (4 + 2) = 10 s.
inline constexpr long kStartupWholeSeconds = 4;
inline constexpr long kStartupSilenceSeconds = 2;
// The timeouts, none longer than the start-up's own.
HttpTimeouts startupTimeouts(const HttpTimeouts& timeouts);

// Each request within startupTimeouts: fills publicIpText with the address that
// lookUpPublicAddress finds, asking with the endpoints' agent, and empties it when the answer
// holds none (a login page, an error, a redirect away); or, when the Internet cannot be reached,
// shows the offline box and leaves it as it is (empty at start-up).
void lookUpPublicIp(const DdnsEndpoints& endpoints = {});

}  // namespace quorvel
