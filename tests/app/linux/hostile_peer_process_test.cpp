// The whole program against peers that never stop sending: an IP-echo endpoint and an update
// endpoint whose answers have no end. The program must show its window, stay usable, keep every
// account and end normally, whatever they send.
#include <gtest/gtest.h>

#include <string>

#include "app/linux/process_harness.h"

namespace quorvel::test {
namespace {

// Every endpoint stands behind the proxy on 127.0.0.1: the probe page answers as usual, the echo
// and the update as the test says.
class HostilePeerTest : public QuorvelWindowTest {
  protected:
    void SetUp() override {
        if (!systemReportsConnection()) {
            GTEST_SKIP() << "the program tests the connection only where an interface other "
                            "than loopback is up";
        }
    }

    void answer(const Reply& echo, const Reply& update) {
        proxy_.answer([echo, update](const std::string& request) {
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return echo;
            }
            if (request.starts_with("GET http://members.3322.net/dyndns/update?")) {
                return update;
            }
            return httpReply(200, "<html>home page</html>");
        });
    }

    void start() { startAndFocus({"http_proxy=http://" + proxy_.hostPort(), "no_proxy="}); }

    // Types an account into the entry boxes, over what they held, and adds it, as a user does.
    void addAccount(const std::string& user, const std::string& password,
                    const std::string& domain) {
        Session& s = session();
        ASSERT_TRUE(s.click(kUserNameBox) && s.key("ctrl+a") && s.type(user)) << s.report();
        ASSERT_TRUE(s.click(kPasswordBox) && s.key("ctrl+a") && s.type(password)) << s.report();
        ASSERT_TRUE(s.click(kDomainBox) && s.key("ctrl+a") && s.type(domain)) << s.report();
        ASSERT_TRUE(s.click(kAddButton)) << s.report();
    }

    LoopbackHttpServer proxy_;
};

TEST_F(HostilePeerTest, AnEndlessEchoStillLetsTheWindowShowAndTheProgramEndNormally) {
    answer(endlessReply("203.0.113.9\r\n", std::string(4096, 'x')), httpReply(200, "good"));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw", "new.example.org"));
    ASSERT_TRUE(session().key("Escape")) << session().report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), "neu|pw|new.example.org|\r\n");
}

// The run judges the endless answer by its first bytes and ends; the window stays usable, and
// the accounts added after it are saved at the close.
TEST_F(HostilePeerTest, AnEndlessUpdateAnswerEndsAndLosesNoAccount) {
    answer(httpReply(200, "203.0.113.9"),
           endlessReply("good 203.0.113.9\n", std::string(4096, ' ')));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(addAccount("first", "pw1", "one.example.org"));
    ASSERT_TRUE(session().click(kUpdateButton)) << session().report();
    ASSERT_TRUE(proxy_.waitForRequests(3)) << session().report();
    // A second run can only start its request once the process is still there to make it.
    ASSERT_TRUE(session().click(kUpdateButton)) << session().report();
    ASSERT_TRUE(proxy_.waitForRequests(4)) << session().report();
    ASSERT_NO_FATAL_FAILURE(addAccount("second", "pw2", "two.example.org"));
    ASSERT_TRUE(session().key("Escape")) << session().report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), "first|pw1|one.example.org|\r\nsecond|pw2|two.example.org|\r\n");
}

}  // namespace
}  // namespace quorvel::test
