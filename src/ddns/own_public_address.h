// The machine's own public IPv4 address: one that an interface of the default route holds, so
// that a run that finds it need not ask the IP echo which address the world sees.
#pragma once

#include <optional>
#include <vector>

#include "platform/text.h"

namespace quorvel {

// The first of the addresses that is an IPv4 address and public by the same test as the IP
// echo's answer (isPublicAddress); nothing when none is. The order is the caller's: the default
// routes' preference (defaultRouteAddresses).
std::optional<Text> firstPublicV4Address(const std::vector<Text>& addresses);

// The machine's own public IPv4 address, from the addresses of its default route's interfaces;
// nothing when none of them holds one (behind a router's NAT, say) or the system did not answer.
std::optional<Text> lookUpOwnPublicAddress();

}  // namespace quorvel
