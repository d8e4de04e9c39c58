// IP addresses as texts: which texts are addresses at all, and which addresses are public, so that
// an answer of an IP-echo endpoint is taken only when it names an address the world can reach.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace quorvel {

// An IPv4 address as 16 bytes in its IPv4-mapped IPv6 form (::ffff:a.b.c.d), so that both
// families are checked by one set of ranges.
struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};
    bool isV4 = false;
};

// The address that the text writes, in the usual forms: dotted decimal IPv4 with four parts of
// 0 to 255 and no leading zeros, or IPv6 as RFC 4291 writes it (hexadecimal groups, one "::",
// an IPv4 ending). Nothing for anything else: no blanks, no zone, no prefix length.
std::optional<IpAddress> parseIpAddress(const Text& text);

// Whether the address is one that a public address can be: not unspecified, loopback, private
// (10/8, 172.16/12, 192.168/16, fc00::/7), shared (100.64/10), link-local, multicast, or IPv4's
// reserved 0/8 and 240/4. The documentation ranges count as public.
bool isPublicAddress(const IpAddress& address);

// The public address in an IP-echo answer: the answer without surrounding blanks and line ends,
// when it is one public address; nothing for anything else.
std::optional<Text> publicAddressIn(const Text& echoAnswer);

}  // namespace quorvel
