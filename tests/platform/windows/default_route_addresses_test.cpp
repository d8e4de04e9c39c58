// The default route's addresses from the IP helper. Under Wine, the tables are the Linux host's,
// which the test does not control: it checks that the call answers and the shape of its answer.
#include "platform/default_route_addresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "ddns/ip_address.h"
#include "ddns/own_public_address.h"

namespace quorvel {
namespace {

TEST(WindowsDefaultRouteAddresses, AnswerWithDistinctIpv4AddressesOnly) {
    const DefaultRouteAddresses found = defaultRouteAddresses();
    EXPECT_TRUE(found.answered);
    std::set<Text> seen;
    for (const Text& address : found.addresses) {
        SCOPED_TRACE(address);
        const std::optional<IpAddress> parsed = parseIpAddress(address);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->isV4);
        EXPECT_TRUE(seen.insert(address).second) << "an address given twice";
    }
    // The host's routes do not change during the test: the core picks from the same list.
    EXPECT_EQ(lookUpOwnPublicAddress(), firstPublicV4Address(found.addresses));
}

}  // namespace
}  // namespace quorvel
