// The whole program closed while a one-click run is going: every request that reaches the provider
// is one of the accounts, whole, and none goes out with the empty texts of a list that is gone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/linux/process_harness.h"
#include "ddns/ddns_test_support.h"

namespace quorvel::test {
namespace {

constexpr int kAccounts = 300;

std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        value |= i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0;
        value |= i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        text += kDigits[(value >> 18) & 63];
        text += kDigits[(value >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
    }
    return text;
}

std::string accountLine(int i) {
    const std::string n = std::to_string(i);
    return "user" + n + "|pass" + n + "|host" + n + ".example.org|\r\n";
}

TEST_F(QuorvelWindowTest, ACloseDuringARunSendsNoRequestWithoutAnAccount) {
    if (!systemReportsConnection()) {
        GTEST_SKIP() << "the program tests the connection only where an interface other than "
                        "loopback is up";
    }
    std::string file;
    for (int i = 0; i < kAccounts; ++i) {
        file += accountLine(i);
    }
    std::ofstream(installation_.accountFile(), std::ios::binary) << file;
    // Every endpoint answers at once, so the run is well under way when the close comes.
    LoopbackHttpServer proxy;
    proxy.answerAlways(httpReply(200, "good 203.0.113.9"));
    ASSERT_NO_FATAL_FAILURE(startAndFocus({"http_proxy=http://" + proxy.hostPort(), "no_proxy="}));
    Session& s = session();
    ASSERT_TRUE(s.click(kUpdateButton)) << s.report();
    ASSERT_TRUE(proxy.waitForRequests(2 + 20)) << s.report();
    ASSERT_TRUE(s.key("Escape")) << s.report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), file);

    // The program has ended: these are all the requests it made.
    int updates = 0;
    for (const std::string& request : proxy.requests()) {
        if (!request.starts_with("GET http://members.3322.net/dyndns/update?")) {
            continue;
        }
        ++updates;
        const std::string domain = hostnameOf(request);
        ASSERT_TRUE(domain.starts_with("host")) << request;
        const std::string n = domain.substr(4, domain.find('.') - 4);
        EXPECT_EQ(headerValue(request, "Authorization"),
                  "Basic " + base64("user" + n + ":pass" + n))
            << request;
    }
    EXPECT_GE(updates, 20);
    EXPECT_LT(updates, kAccounts) << "the run ended before the close; the test proves nothing";
}

}  // namespace
}  // namespace quorvel::test
