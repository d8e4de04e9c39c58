// Choosing the machine's own public IPv4 address among the addresses of its default route.
#include "ddns/own_public_address.h"

#include "ddns/ip_address.h"
#include "platform/default_route_addresses.h"

namespace quorvel {

std::optional<Text> firstPublicV4Address(const std::vector<Text>& addresses) {
    for (const Text& text : addresses) {
        const std::optional<IpAddress> address = parseIpAddress(text);
        if (address && address->isV4 && isPublicAddress(*address)) {
            return text;
        }
    }
    return std::nullopt;
}

std::optional<Text> lookUpOwnPublicAddress() {
    return firstPublicV4Address(defaultRouteAddresses().addresses);
}

}  // namespace quorvel
