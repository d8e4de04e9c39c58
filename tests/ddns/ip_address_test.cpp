// Which texts are IP addresses, and which addresses are public.
#include "ddns/ip_address.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Pins down the accepted forms. For IPv4: four decimal parts of at most 255, with no leading zero,
// sign or blank. For IPv6: either letter case, at most one "::", groups of at most four hex
// digits, exactly eight groups when there is no "::", and an IPv4 tail only at the end. Zones,
// prefixes and brackets are refused.
TEST(IpAddress, ParsesTheUsualFormsAndNothingElse) {
    const struct {
        const char* text;
        bool address;
    } cases[] = {
        {"203.0.113.7", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"2001:db8::7", true},
        {"2001:DB8:0:0:0:0:0:7", true},
        {"::", true},
        {"::1", true},
        {"1::", true},
        {"::ffff:203.0.113.7", true},
        {"64:ff9b::198.51.100.1", true},
        {"1:2:3:4:5:6:7:8", true},
        {"1:2:3:4:5:6:203.0.113.7", true},
        {"", false},
        {"...", false},
        {"deadbeef", false},
        {"999.1.1.1", false},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"01.2.3.4", false},
        {"1.2.3.4 ", false},
        {"+1.2.3.4", false},
        {"1.2.3.-4", false},
        {":::", false},
        {"1::2::3", false},
        {"1:2:3:4:5:6:7:8:9", false},
        {"1:2:3:4:5:6:7", false},
        {"1:2:3:4:5:6:7::8", false},
        {"12345::", false},
        {"g::1", false},
        {":1:2:3:4:5:6:7", false},
        {"1.2.3.4::", false},
        {"fe80::1%eth0", false},
        {"2001:db8::/32", false},
        {"[2001:db8::1]", false},
    };
    // Only has_value is compared, so the value a good text parses to is not checked here.
    for (const auto& c : cases) {
        // Each case names its text in a failure, since every case fails on the same line.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIpAddress(c.text).has_value(), c.address);
    }
}

TEST(IpAddress, TellsPublicAddressesFromTheRest) {
    const struct {
        const char* text;
        bool isPublic;
    } cases[] = {
        {"203.0.113.7", true},  // documentation ranges count
        {"198.51.100.1", true},
        {"192.0.2.1", true},
        {"8.8.8.8", true},
        {"100.63.255.255", true},
        {"100.128.0.1", true},
        {"172.15.0.1", true},
        {"172.32.0.1", true},
        {"223.255.255.255", true},
        {"2001:db8::7", true},
        {"2400:cb00::1", true},
        {"::ffff:203.0.113.7", true},
        {"0.0.0.0", false},
        {"0.1.2.3", false},
        {"10.1.2.3", false},
        {"100.64.0.1", false},
        {"127.0.0.1", false},
        {"169.254.1.1", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"192.168.1.20", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"::", false},
        {"::1", false},
        {"fc00::1", false},
        {"fd12:3456::1", false},
        {"fe80::1", false},
        {"febf::1", false},
        {"ff02::1", false},
        {"::ffff:192.168.1.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<IpAddress> address = parseIpAddress(c.text);
        // ASSERT ends the test at a text that fails to parse, before *address reads an empty
        // optional.
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(isPublicAddress(*address), c.isPublic);
    }
}

TEST(IpAddress, AnEchoAnswerGivesOnePublicAddressWithoutBlanks) {
    const struct {
        const char* answer;
        std::optional<Text> address;
    } cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {" 203.0.113.9\r\n", "203.0.113.9"},
        {"\t2001:db8::7\n", "2001:db8::7"},
        {"", std::nullopt},
        {"\r\n", std::nullopt},
        {"Bad", std::nullopt},
        {"<html>500</html>", std::nullopt},
        {"203.0.113.9\n203.0.113.10", std::nullopt},
        {"203.0.113.9 junk", std::nullopt},
        {"10.0.0.1", std::nullopt},
        {"::", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(publicAddressIn(c.answer), c.address);
    }
}

}  // namespace
}  // namespace quorvel
