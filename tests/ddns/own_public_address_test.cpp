// The choice of the machine's own public address among the addresses of its default route.
#include "ddns/own_public_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// firstPublicV4Address goes through the list in order and returns the first text that parses as
// plain IPv4 and is public. A text that does not parse (padded, with a prefix length, a leading
// zero, or cut short) is passed over and does not end the search. IPv6 texts are skipped, even
// ::ffff: ones that carry a public IPv4 address. An empty list, or one with no such entry, gives
// nullopt.
TEST(OwnPublicAddress, TakesTheFirstPublicIpv4AddressAndNothingElse) {
    const struct {
        const char* why;
        std::vector<Text> addresses;
        std::optional<Text> chosen;
    } cases[] = {
        {"no address at all", {}, std::nullopt},
        {"one public address", {"8.8.4.4"}, "8.8.4.4"},
        {"documentation ranges are public to the echo too", {"198.51.100.7"}, "198.51.100.7"},
        {"a router's NAT: private only", {"192.168.1.20"}, std::nullopt},
        {"private 10/8 and 172.16/12", {"10.0.0.2", "172.31.255.1"}, std::nullopt},
        {"a carrier's NAT: shared 100.64/10", {"100.64.0.5", "100.127.255.254"}, std::nullopt},
        {"loopback, link-local, unspecified",
         {"127.0.0.1", "169.254.3.4", "0.0.0.0"},
         std::nullopt},
        {"multicast and reserved", {"224.0.0.1", "240.0.0.1", "255.255.255.255"}, std::nullopt},
        {"just outside the private ranges", {"172.32.0.1", "100.128.0.1"}, "172.32.0.1"},
        {"the public one after private ones",
         {"10.1.0.2", "100.64.1.1", "203.0.113.9"},
         "203.0.113.9"},
        {"the first of two public ones", {"203.0.113.9", "8.8.8.8"}, "203.0.113.9"},
        {"an IPv6 address is not the IPv4 one",
         {"2001:db8::7", "::ffff:203.0.113.9"},
         std::nullopt},
        {"texts that name no address",
         {"", "203.0.113.9/24", " 8.8.8.8", "010.1.1.1"},
         std::nullopt},
        {"a broken text before a good one", {"1.2.3", "8.8.8.8"}, "8.8.8.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Compares the whole optional, so a wrong choice and a missing one both fail.
        EXPECT_EQ(firstPublicV4Address(c.addresses), c.chosen);
    }
}

}  // namespace
}  // namespace quorvel
