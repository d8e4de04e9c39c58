// What the run without a window prints: nothing for an account that needed no request, so that a
// scheduler that mails the output mails nothing while nothing changes; a line for every account
// with -v.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/headless_fixture.h"

namespace quorvel {
namespace {

using test::kMinute;

// An account with its own IP cell, which needs no echo, and one that leaves its address open.
const std::string kQuietAccountFile =
    "zhang|pw1|home.example.net|192.0.2.10\r\n"
    "li|pw2|office.example.org|\r\n";

const Text kHomeUnchanged = "home.example.net IP未变化";
const Text kOfficeUnchanged = "office.example.org IP未变化";
const std::string kFirstAddress = "203.0.113.7";
const std::string kNewAddress = "198.51.100.4";

class HeadlessQuiet : public test::HeadlessFixture {
  protected:
    void SetUp() override { writeAccounts(kQuietAccountFile, {"zhang", "pw1", "li", "pw2"}); }
};

TEST_F(HeadlessQuiet, OnlyAnAccountThatWasSentFailedHeldOrPausedHasALineUnlessVerbose) {
    const struct {
        const char* name;
        // The office account's answer in a run between the first and the one looked at, at the
        // new address; none when there is no such run.
        std::optional<test::Reply> before;
        std::string echo;    // in the run looked at
        test::Reply office;  // in the run looked at
        std::int64_t later;  // from the run before to the one looked at
        int exitCode;
        std::vector<Text> quiet;    // the lines without -v
        std::vector<Text> verbose;  // with -v
    } cases[] = {
        {"nothing changed",
         std::nullopt,
         kFirstAddress,
         test::httpReply(200, "good"),
         kMinute,
         0,
         {},
         {kHomeUnchanged, kOfficeUnchanged}},
        {"the public address changed",
         std::nullopt,
         kNewAddress,
         test::httpReply(200, "good " + kNewAddress),
         kMinute,
         0,
         {"office.example.org 更新成功!"},
         {kHomeUnchanged, "office.example.org 更新成功!"}},
        {"the update failed",
         std::nullopt,
         kNewAddress,
         test::httpReply(404, "Not Found"),
         kMinute,
         1,
         {"office.example.org 不是服务商的回答 (HTTP 404) (下次运行再发送)"},
         {kHomeUnchanged, "office.example.org 不是服务商的回答 (HTTP 404) (下次运行再发送)"}},
        {"held by a refusal",
         test::httpReply(401, "badauth"),
         kNewAddress,
         test::httpReply(200, "good"),
         kMinute,
         1,
         {"office.example.org 已暂停 (badauth: 用户名或密码错误; 修改该帐号或用 --force 后再发送)"},
         {kHomeUnchanged,
          "office.example.org 已暂停 (badauth: 用户名或密码错误; 修改该帐号或用 --force "
          "后再发送)"}},
        {"paused by a fault",
         test::httpReply(200, "911"),
         kNewAddress,
         test::httpReply(200, "good"),
         10 * kMinute,
         1,
         {"office.example.org 暂缓 (911: 服务商故障或维护中; 20 分钟后再发送)"},
         {kHomeUnchanged, "office.example.org 暂缓 (911: 服务商故障或维护中; 20 分钟后再发送)"}},
    };
    for (const auto& c : cases) {
        for (const bool verbose : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (verbose ? " with -v" : " without -v"));
            std::filesystem::remove(stateFile());
            now_ = test::kStartTime;
            provide(test::httpReply(200, kFirstAddress));
            ASSERT_EQ(run({"--update"}), kExitSuccess);
            if (c.before) {
                provide(test::httpReply(200, kNewAddress), {{"office.example.org", *c.before}});
                now_ += kMinute;
                ASSERT_EQ(run({"--update"}), kExitFailure);
            }
            provide(test::httpReply(200, c.echo), {{"office.example.org", c.office}});
            now_ += c.later;
            const std::vector<Text> arguments =
                verbose ? std::vector<Text>{"--update", "-v"} : std::vector<Text>{"--update"};
            EXPECT_EQ(run(arguments), c.exitCode);
            EXPECT_EQ(output_.lines, verbose ? c.verbose : c.quiet);
            EXPECT_TRUE(output_.errors.empty());
        }
    }
}

// Two rows of one account say that something is wrong with the file: said at every run.
TEST_F(HeadlessQuiet, TheLineOfARowThatALaterOneStandsForStaysInAQuietRun) {
    writeAccounts(
        "a|p1|dup.example.net|192.0.2.1\r\n"
        "a|p2|dup.example.net|192.0.2.2\r\n",
        {"p1", "p2"});
    provide(test::httpReply(200, kFirstAddress));
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    now_ += kMinute;
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_TRUE(requestLines_.empty());
    EXPECT_EQ(output_.lines,
              std::vector<Text>{"dup.example.net 跳过 (与第 2 个帐号的域名和用户名相同, "
                                "只发送后者)"});
}

}  // namespace
}  // namespace quorvel
