// At start-up: is the Internet there, and which public address does the provider see?
#pragma once

#include <cstddef>

#include "ddns/endpoints.h"

namespace quorvel {

inline constexpr char kOfflineMessage[] = "未与互联网连接！";

// The most of the IP-echo answer that is kept: an address and a line end take a few dozen bytes,
// and the text goes into a list cell, so an endless answer is cut well before it could hurt.
inline constexpr std::size_t kMaxEchoSize = 64 * 1024;

// 1 when the system reports a connection and the probe page answers, else 0.
int isInternetConnected(const DdnsEndpoints& endpoints = {});

// The IP-echo body as received (up to a zero byte, at most kMaxEchoSize bytes); empty when the
// request failed.
Text fetchPublicIpText(const DdnsEndpoints& endpoints = {});

// Fills publicIpText with the IP-echo body as received (up to a zero byte, at most kMaxEchoSize
// bytes), or, when the Internet cannot be reached, shows the offline box and leaves it empty.
void lookUpPublicIp(const DdnsEndpoints& endpoints = {});

}  // namespace quorvel
