// The whole program against peers that never stop sending: a probe page, an IP-echo endpoint and an
// update endpoint whose answers have no end, or trickle in a line a second. The program must show
// its window, stay usable, keep every account and end normally, whatever they send.
#include <gtest/gtest.h>

#include <string>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

// Every endpoint stands behind the proxy on 127.0.0.1: the probe page answers as usual, the echo
// and the update as the test says.
class HostilePeerTest : public DrivenWindowTest {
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

    void startBehindProxy() {
        startAndFocus({"http_proxy=http://" + proxy_.hostPort(), "no_proxy="});
    }

    LoopbackHttpServer proxy_;
};

TEST_F(HostilePeerTest, AnEndlessEchoStillLetsTheWindowShowAndTheProgramEndNormally) {
    answer(endlessReply("203.0.113.9\r\n", std::string(4096, 'x')), httpReply(200, "good"));
    ASSERT_NO_FATAL_FAILURE(startBehindProxy());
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
    ASSERT_NO_FATAL_FAILURE(startBehindProxy());
    ASSERT_NO_FATAL_FAILURE(addAccount("first", "pw1", "one.example.org"));
    ASSERT_TRUE(session().click(kUpdateButton)) << session().report();
    ASSERT_TRUE(proxy_.waitForRequests(3)) << session().report();
    // A second run can only start its request once the process is still there to make it. The
    // first account, confirmed a moment ago, is spared; the one added since is sent.
    ASSERT_NO_FATAL_FAILURE(addAccount("second", "pw2", "two.example.org"));
    ASSERT_TRUE(session().click(kUpdateButton)) << session().report();
    ASSERT_TRUE(proxy_.waitForRequests(4)) << session().report();
    const std::vector<std::string> requests = proxy_.requests();
    EXPECT_NE(requests.back().find("hostname=two.example.org&"), std::string::npos)
        << requests.back();
    ASSERT_TRUE(session().key("Escape")) << session().report();
    expectNormalEnd();
    EXPECT_EQ(proxy_.requests().size(), 4u) << "the first account was sent once";
    EXPECT_EQ(accountFileBytes(), "first|pw1|one.example.org|\r\nsecond|pw2|two.example.org|\r\n");
}

// A peer that answers at once and then never ends: one line a second, headers or body.
Reply trickle(const std::string& start, const std::string& line) {
    Reply reply(start);
    reply.endless = line;
    reply.pause = std::chrono::milliseconds(1000);
    return reply;
}

enum class Trickling { ProbeHeaders, EchoHeaders, EchoBody };

class TricklingPeerTest : public HostilePeerTest,
                          public ::testing::WithParamInterface<Trickling> {};

// The start-up's requests have a limit of their own: the window shows while the peer still
// trickles, after the offline box when it was the probe page.
TEST_P(TricklingPeerTest, TheWindowShowsWhileThePeerStillTrickles) {
    const Reply headers = trickle("HTTP/1.1 200 OK\r\n", "X-Trickle: 1\r\n");
    const Reply body = trickle("HTTP/1.0 200 OK\r\n\r\n203.0.113.9", " ");
    const Trickling peer = GetParam();
    proxy_.answer([headers, body, peer](const std::string& request) {
        if (request.starts_with("GET http://ip.3322.net/ ")) {
            return peer == Trickling::EchoHeaders ? headers
                   : peer == Trickling::EchoBody  ? body
                                                  : httpReply(200, "203.0.113.9");
        }
        return peer == Trickling::ProbeHeaders ? headers : httpReply(200, "<html>home</html>");
    });
    const auto begin = std::chrono::steady_clock::now();
    const std::vector<SeenBox> boxes =
        startThroughBoxes({"http_proxy=http://" + proxy_.hostPort(), "no_proxy="});
    ASSERT_FALSE(HasFatalFailure());
    RecordProperty("secondsToWindow",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::steady_clock::now() - begin)
                                        .count()));
    EXPECT_EQ(boxes.size(), peer == Trickling::ProbeHeaders ? 1u : 0u) << session().report();
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), "neu|pw|new.example.org|\r\n");
}

INSTANTIATE_TEST_SUITE_P(Peers, TricklingPeerTest,
                         ::testing::Values(Trickling::ProbeHeaders, Trickling::EchoHeaders,
                                           Trickling::EchoBody),
                         [](const ::testing::TestParamInfo<Trickling>& info) {
                             return std::string(
                                 info.param == Trickling::ProbeHeaders  ? "ProbeHeaders"
                                 : info.param == Trickling::EchoHeaders ? "EchoHeaders"
                                                                        : "EchoBody");
                         });

}  // namespace
}  // namespace quorvel::test
