// Which IPv4 addresses the interfaces of the machine's default route hold, as the system's routing
// tables and interfaces say: where a run may find the machine's own public address.
#pragma once

#include <vector>

#include "platform/text.h"

namespace quorvel {

struct DefaultRouteAddresses {
    // Dotted decimal IPv4 addresses: the interfaces in the order of their default routes'
    // preference (lowest metric first), each interface's addresses in the system's own order.
    std::vector<Text> addresses;
    // False when the system could not be asked or did not answer in full (then addresses is
    // empty): no answer is not the same as no default route.
    bool answered = false;
};

// The IPv4 addresses of every interface that carries a usable IPv4 default route (0.0.0.0/0 in
// the main routing table, not a blackhole or unreachable one, not on a link that is down). Never
// waits for long: on Linux each read from the kernel gives up after a second.
DefaultRouteAddresses defaultRouteAddresses();

}  // namespace quorvel
