// What the headless run makes of each answer of the provider and of the IP echo: the line, the
// exit code, and what the next runs send. A refusal holds the account until it changes, a fault
// pauses it, and anything that is not the provider's answer confirms nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/headless_fixture.h"
#include "ddns/update_request.h"

namespace quorvel {
namespace {

using test::kEchoLine;
using test::kMinute;
using test::updateLine;

const std::string kOfficeFile = "li|pw2|office.example.org|192.0.2.20\r\n";
const std::string kOfficeRequest = updateLine("office.example.org", "192.0.2.20");

// What a run after the answer does with the account.
enum class Next {
    Spared,  // confirmed: not sent again
    Held,    // not sent until the account changes
    Paused,  // not sent for 30 minutes
    Again,   // sent again at the next run
};

struct AnswerCase {
    const char* name;
    test::Reply reply;
    Text line;  // after the domain and a blank
    int exitCode;
    Next next;
    Text cause = "";  // in the lines of the runs that hold or pause the account
};

class HeadlessAnswers : public test::HeadlessFixture {
  protected:
    void SetUp() override { writeAccounts(kOfficeFile, {"li", "pw2"}); }

    // Whether the next run, at the time given from now, sends the account.
    bool sentAt(std::int64_t later) {
        now_ += later;
        run({"--update"});
        return requestLines_ == std::vector<std::string>{kOfficeRequest};
    }
};

const Text kBadauthText = "用户名或密码出错,请检查!";
const Text kHeld = " (已暂停, 修改该帐号或用 --force 后再发送)";
const Text kPaused = ", 30 分钟后再试 (30 分钟后再发送)";
const Text kAgain = " (下次运行再发送)";
const Text kPortal = "不是服务商的回答 (可能需要登录网络)";

TEST_F(HeadlessAnswers, EachAnswerHasItsLineExitCodeAndNextRun) {
    test::LoopbackHttpServer elsewhere;
    elsewhere.answerAlways(test::httpReply(200, "Have a good stay! good 203.0.113.7"));
    const test::Reply portal{"HTTP/1.0 302 Found\r\nLocation: http://" + elsewhere.hostPort() +
                             "/login\r\n\r\n"};
    // The line begins with the window's status text; the cause that later runs name is the
    // record's.
    const AnswerCase cases[] = {
        {"good", test::httpReply(200, "good 192.0.2.20"), "更新成功!", 0, Next::Spared},
        {"nochg, after a blank line", test::httpReply(200, "\nnochg 192.0.2.20\n"),
         "域名IP和你外网IP已同步!", 0, Next::Spared},
        {"badauth with a 401", test::httpReply(401, "badauth"), kBadauthText + kHeld, 1, Next::Held,
         "badauth: 用户名或密码错误"},
        {"!donator", test::httpReply(200, "!donator"), "该功能只对付费用户开放 (!donator)" + kHeld,
         1, Next::Held, "!donator: 该功能只对付费用户开放"},
        {"notfqdn", test::httpReply(200, "notfqdn"), "域名不是完整的主机名 (notfqdn)" + kHeld, 1,
         Next::Held, "notfqdn: 域名不是完整的主机名"},
        {"nohost", test::httpReply(200, "nohost"), "域名不存在或不属于该用户 (nohost)" + kHeld, 1,
         Next::Held, "nohost: 域名不存在或不属于该用户"},
        {"numhost", test::httpReply(200, "numhost"), "一次更新的域名过多 (numhost)" + kHeld, 1,
         Next::Held, "numhost: 一次更新的域名过多"},
        {"abuse", test::httpReply(200, "abuse"), "域名因更新过于频繁被封禁 (abuse)" + kHeld, 1,
         Next::Held, "abuse: 域名因更新过于频繁被封禁"},
        {"badagent", test::httpReply(200, "badagent"), "服务商拒绝了本客户端 (badagent)" + kHeld, 1,
         Next::Held, "badagent: 服务商拒绝了本客户端"},
        {"badsys", test::httpReply(200, "badsys"), "请求的系统参数无效 (badsys)" + kHeld, 1,
         Next::Held, "badsys: 请求的系统参数无效"},
        {"!yours", test::httpReply(200, "!yours"), "域名不属于该用户 (!yours)" + kHeld, 1,
         Next::Held, "!yours: 域名不属于该用户"},
        {"!active", test::httpReply(200, "!active"), "域名未激活 (!active)" + kHeld, 1, Next::Held,
         "!active: 域名未激活"},
        {"911", test::httpReply(200, "911"), "服务商故障 (911)" + kPaused, 1, Next::Paused,
         "911: 服务商故障或维护中"},
        {"dnserr", test::httpReply(200, "dnserr"), "服务商故障 (dnserr)" + kPaused, 1, Next::Paused,
         "dnserr: 服务商的域名服务器出错"},
        {"interror with a 500", test::httpReply(500, "interror"), "服务商故障 (interror)" + kPaused,
         1, Next::Paused, "interror: 服务商内部错误"},
        {"a 503 page that says good", test::httpReply(503, "goodput exceeded, good luck"),
         "服务商出错 (HTTP 503)" + kPaused, 1, Next::Paused, "HTTP 503: 服务商出错"},
        {"a captive portal's page", test::httpReply(200, "<html>Have a good stay!</html>"),
         kPortal + kAgain, 1, Next::Again},
        {"a redirect to another host", portal, kPortal + kAgain, 1, Next::Again},
        {"an empty body", test::httpReply(200, ""), kPortal + kAgain, 1, Next::Again},
        {"good in another case", test::httpReply(200, "GOOD 192.0.2.20"), kPortal + kAgain, 1,
         Next::Again},
        {"a 404", test::httpReply(404, "Not Found"), "不是服务商的回答 (HTTP 404)" + kAgain, 1,
         Next::Again},
        {"good with a 404", test::httpReply(404, "good 192.0.2.20"),
         "不是服务商的回答 (HTTP 404)" + kAgain, 1, Next::Again},
        {"no answer in time", test::silence(), "服务商未及时回答" + kAgain, 1, Next::Again},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(stateFile());
        now_ = test::kStartTime;
        provide(test::httpReply(200, "203.0.113.7"), {{"office.example.org", c.reply}});
        EXPECT_EQ(run({"--update"}), c.exitCode);
        EXPECT_EQ(requestLines_, std::vector<std::string>{kOfficeRequest});
        EXPECT_EQ(output_.lines, std::vector<Text>{"office.example.org " + c.line});

        // The provider has recovered: does the account go out again, and when?
        provide(test::httpReply(200, "203.0.113.7"));
        switch (c.next) {
            case Next::Spared:
                EXPECT_FALSE(sentAt(kMinute));
                EXPECT_TRUE(output_.lines.empty());
                EXPECT_EQ(run({"--update", "--verbose"}), kExitSuccess);
                EXPECT_EQ(output_.lines, std::vector<Text>{"office.example.org IP未变化"});
                break;
            case Next::Held:
                EXPECT_FALSE(sentAt(kMinute));
                EXPECT_FALSE(sentAt(30 * test::kDay));
                EXPECT_EQ(output_.lines, std::vector<Text>{"office.example.org 已暂停 (" + c.cause +
                                                           "; 修改该帐号或用 --force 后再发送)"});
                EXPECT_EQ(run({"--update"}), kExitFailure);
                break;
            case Next::Paused:
                EXPECT_FALSE(sentAt(10 * kMinute));
                EXPECT_EQ(output_.lines, std::vector<Text>{"office.example.org 暂缓 (" + c.cause +
                                                           "; 20 分钟后再发送)"});
                EXPECT_EQ(run({"--update"}), kExitFailure);
                EXPECT_TRUE(sentAt(20 * kMinute));
                break;
            case Next::Again:
                EXPECT_TRUE(sentAt(kMinute));
                break;
        }
    }
}

// A refusal holds only the account as it stood: a change of any of its four cells sends it.
TEST_F(HeadlessAnswers, AHoldLiftsWhenTheAccountChanges) {
    const struct {
        const char* name;
        std::string file;
        std::string request;
    } changes[] = {
        {"password", "li|pw3|office.example.org|192.0.2.20\r\n", kOfficeRequest},
        {"user name", "lee|pw2|office.example.org|192.0.2.20\r\n", kOfficeRequest},
        {"IP", "li|pw2|office.example.org|192.0.2.21\r\n",
         updateLine("office.example.org", "192.0.2.21")},
        {"domain", "li|pw2|home.example.org|192.0.2.20\r\n",
         updateLine("home.example.org", "192.0.2.20")},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        writeAccounts(kOfficeFile, {"li", "pw2"});
        provide(test::httpReply(200, "203.0.113.7"),
                {{"office.example.org", test::httpReply(401, "badauth")},
                 {"home.example.org", test::httpReply(401, "badauth")}});
        ASSERT_EQ(run({"--update"}), kExitFailure);
        ASSERT_EQ(run({"--update"}), kExitFailure);
        EXPECT_TRUE(requestLines_.empty());

        writeAccounts(change.file, {"li", "lee", "pw2", "pw3"});
        ASSERT_EQ(run({"--update"}), kExitFailure);
        EXPECT_EQ(requestLines_, std::vector<std::string>{change.request});
        // A confirmation, too, belongs to the account as it stood.
        provide(test::httpReply(200, "203.0.113.7"));
        writeAccounts(kOfficeFile, {"li", "pw2"});
        ASSERT_EQ(run({"--update"}), kExitSuccess);
        EXPECT_EQ(requestLines_, std::vector<std::string>{kOfficeRequest});
        writeAccounts(change.file, {"li", "lee", "pw2", "pw3"});
        ASSERT_EQ(run({"--update"}), kExitSuccess);
        EXPECT_EQ(requestLines_, std::vector<std::string>{change.request});
    }
}

// The IP echo counts only when its answer is one public address.
TEST_F(HeadlessAnswers, OnlyAPublicAddressFromTheEchoCounts) {
    writeAccounts("li|pw2|office.example.org|\r\n", {"li", "pw2"});
    const std::string officeLine = updateLine("office.example.org", "");
    const struct {
        const char* name;
        test::Reply echo;
        std::optional<Text> address;
    } cases[] = {
        {"IPv4 with a line end", test::httpReply(200, "203.0.113.7\r\n"), "203.0.113.7"},
        {"IPv6", test::httpReply(200, " 2001:db8::7 "), "2001:db8::7"},
        {"Bad with a 404", test::httpReply(404, "Bad"), std::nullopt},
        {"an address with a 404", test::httpReply(404, "203.0.113.7"), std::nullopt},
        {"deadbeef", test::httpReply(200, "deadbeef"), std::nullopt},
        {"::", test::httpReply(200, "::"), std::nullopt},
        {"...", test::httpReply(200, "..."), std::nullopt},
        {"0.0.0.0", test::httpReply(200, "0.0.0.0"), std::nullopt},
        {"999.1.1.1", test::httpReply(200, "999.1.1.1"), std::nullopt},
        {"a private address", test::httpReply(200, "192.168.1.20"), std::nullopt},
        {"a page", test::httpReply(200, "<html>203.0.113.7</html>"), std::nullopt},
        {"no answer in time", test::silence(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(stateFile());
        provide(c.echo);
        ASSERT_EQ(run({"--update"}), kExitSuccess);
        EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, officeLine}));
        const UpdateState state = readUpdateState(stateFile());
        ASSERT_EQ(state.size(), 1u);
        // Without a known address the provider's own word is kept, and the account goes out
        // at every run until the echo answers.
        EXPECT_EQ(state[0].address, c.address.value_or("203.0.113.7"));
        ASSERT_EQ(run({"--update"}), kExitSuccess);
        const std::vector<std::string> sentAgain = {kEchoLine, officeLine};
        const std::vector<std::string> spared = {kEchoLine};
        EXPECT_EQ(requestLines_, c.address ? spared : sentAgain);
    }
}

// On the 5-minute timer for a whole day: what one account costs the provider.
TEST_F(HeadlessAnswers, ADayOfRunsSendsARefusedAccountOnceAndAFaultyOneEveryHalfHour) {
    const struct {
        const char* name;
        test::Reply reply;
        std::size_t requestsPerDay;
    } cases[] = {
        {"badauth", test::httpReply(401, "badauth"), 1},
        {"911", test::httpReply(200, "911"), 48},
        {"a captive portal", test::httpReply(200, "<html>Have a good stay!</html>"), 288},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(stateFile());
        provide(test::httpReply(200, "203.0.113.7"), {{"office.example.org", c.reply}});
        const std::size_t before = server_.requests().size();
        for (int runIndex = 0; runIndex < 288; ++runIndex) {
            now_ = test::kStartTime + runIndex * 5 * kMinute;
            EXPECT_EQ(run({"--update"}), kExitFailure);
        }
        EXPECT_EQ(server_.requests().size() - before, c.requestsPerDay);
    }
}

}  // namespace
}  // namespace quorvel
