// "quorvel --update" as a scheduler starts it: the real program with no display at all, its
// requests going through a proxy on 127.0.0.1 that stands for the provider, the probe page and
// the IP-echo endpoint.
#include <sys/stat.h>

#include <filesystem>

#include "process_harness.h"

namespace quorvel::test {
namespace {

struct Outcome {
    std::optional<int> status;
    std::string out;  // standard output, as the terminal receives it
    std::string err;
};

class HeadlessProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFileBytes(installation_.accountFile(), kCraftedFile);
        answer("203.0.113.7\n");
    }

    void answer(const std::string& echo) {
        proxy_.answer([echo](const std::string& request) {
            if (request.starts_with("GET http://members.3322.org/dyndns/getip ")) {
                return httpReply(200, echo);
            }
            if (request.starts_with(
                    "GET http://members.3322.org/dyndns/update?system=dyndns&hostname=office.")) {
                return httpReply(200, "nochg 203.0.113.7");
            }
            if (request.starts_with("GET http://members.3322.org/dyndns/update?")) {
                return httpReply(200, "good 203.0.113.7");
            }
            return httpReply(200, "<html>home page</html>");
        });
    }

    // Runs the program to its end with the arguments: through the proxy, or with no network.
    Outcome run(const std::vector<std::string>& arguments, bool withNetwork = true) {
        installation_.arguments = arguments;
        const std::size_t before = proxy_.requests().size();
        const auto program = installation_.start(
            std::nullopt,
            withNetwork
                ? std::vector<std::string>{"http_proxy=http://" + proxy_.hostPort(), "no_proxy="}
                : std::vector<std::string>{});
        Outcome outcome;
        outcome.status = program->waitForExit();
        outcome.out = readFileBytes(installation_.dir().file("quorvel.out"));
        outcome.err = installation_.errors();
        requests_.clear();
        const std::vector<std::string> all = proxy_.requests();
        for (std::size_t i = before; i < all.size(); ++i) {
            requests_.push_back(all[i].substr(0, all[i].find(" HTTP/")));
        }
        // Neither a user name nor a password of the file is ever printed.
        for (const std::string& secret : std::vector<std::string>{
                 "mi\x81\x7Cma", "pw2", "pw3", "\xD5\xC5\xC8\xFD", u8(u8"张三"), u8(u8"李四")}) {
            EXPECT_EQ(outcome.out.find(secret), std::string::npos) << outcome.out;
            EXPECT_EQ(outcome.err.find(secret), std::string::npos) << outcome.err;
        }
        EXPECT_EQ(readFileBytes(installation_.accountFile()), kCraftedFile);
        return outcome;
    }

    std::string stateFile() const { return installation_.dir().file("quorvel-state.txt"); }

    Installation installation_;
    LoopbackHttpServer proxy_;
    std::vector<std::string> requests_;
};

const std::string kProbe = "GET http://www.baidu.com/";
const std::string kEcho = "GET http://members.3322.org/dyndns/getip";
const std::string kHome =
    "GET http://members.3322.org/dyndns/update?system=dyndns&hostname=home.example.net"
    "&myip=192.0.2.10&wildcard=OFF";
const std::string kOffice =
    "GET http://members.3322.org/dyndns/update?system=dyndns&hostname=office.example.org"
    "&myip=&wildcard=OFF";
const std::string kTest =
    "GET http://members.3322.org/dyndns/update?system=dyndns&hostname=\xB2\xE2\xCA\xD4"
    ".example.net&myip=192.0.2.30&wildcard=OFF";

TEST_F(HeadlessProcess, UpdatesWithoutADisplayThenSendsOnlyWhatChanged) {
    if (!systemReportsConnection()) {
        GTEST_SKIP() << "the program tests the connection only where an interface other than "
                        "loopback is up";
    }
    Outcome first = run({"--update"});
    ASSERT_TRUE(exitedWith(first.status, 0)) << describe(first.status) << "\n" << first.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(first.out, u8(u8"home.example.net 更新成功!\n"
                            u8"office.example.org 域名IP和你外网IP已同步!\n"
                            u8"测试.example.net 更新成功!\n"));
    EXPECT_EQ(first.err, "");
    struct stat state {};
    ASSERT_EQ(::stat(stateFile().c_str(), &state), 0);
    EXPECT_EQ(state.st_mode & 0777, 0600u);
    const std::string stateBytes = readFileBytes(stateFile());
    EXPECT_TRUE(
        stateBytes.starts_with("quorvel-state 1\nhome.example.net\x1F\xD5\xC5\xC8\xFD\x1F"
                               "192.0.2.10\x1F"))
        << stateBytes;
    EXPECT_NE(stateBytes.find("\noffice.example.org\x1Fli\x1F"
                              "203.0.113.7\x1F"),
              std::string::npos)
        << stateBytes;

    Outcome second = run({"--update"});
    ASSERT_TRUE(exitedWith(second.status, 0)) << describe(second.status) << "\n" << second.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho}));
    EXPECT_EQ(second.out, u8(u8"home.example.net IP未变化\n"
                             u8"office.example.org IP未变化\n"
                             u8"测试.example.net IP未变化\n"));

    answer("198.51.100.4");
    Outcome moved = run({"--update"});
    ASSERT_TRUE(exitedWith(moved.status, 0)) << describe(moved.status) << "\n" << moved.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho, kOffice}));
    EXPECT_EQ(moved.out, u8(u8"home.example.net IP未变化\n"
                            u8"office.example.org 域名IP和你外网IP已同步!\n"
                            u8"测试.example.net IP未变化\n"));

    Outcome forced = run({"--update", "--force"});
    ASSERT_TRUE(exitedWith(forced.status, 0)) << describe(forced.status) << "\n" << forced.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));

    writeFileBytes(stateFile(), "quorvel-state 1\nhome.example.net\x1F");  // cut short
    Outcome damaged = run({"--update"});
    ASSERT_TRUE(exitedWith(damaged.status, 0)) << describe(damaged.status) << "\n" << damaged.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));
}

TEST_F(HeadlessProcess, AFailedAccountEndsWithExitCodeOne) {
    if (!systemReportsConnection()) {
        GTEST_SKIP() << "the program tests the connection only where an interface other than "
                        "loopback is up";
    }
    proxy_.answer([](const std::string& request) {
        if (request.starts_with("GET http://members.3322.org/dyndns/update?")) {
            return httpReply(401, "badauth");
        }
        return httpReply(200, "203.0.113.7");
    });
    Outcome failed = run({"--update"});
    EXPECT_TRUE(exitedWith(failed.status, 1)) << describe(failed.status) << "\n" << failed.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(failed.out, u8(u8"home.example.net 用户名或密码出错,请检查!\n"
                             u8"office.example.org 用户名或密码出错,请检查!\n"
                             u8"测试.example.net 用户名或密码出错,请检查!\n"));
}

// A log reader that has gone away ("quorvel --update | head -1", a dead logger) loses the lines
// but neither the remaining accounts nor the state.
TEST_F(HeadlessProcess, AReaderThatHasGoneCostsOnlyTheLines) {
    if (!systemReportsConnection()) {
        GTEST_SKIP() << "the program tests the connection only where an interface other than "
                        "loopback is up";
    }
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    installation_.stdoutFd = pipeEnds[1];
    Outcome unread = run({"--update"});
    ::close(pipeEnds[1]);
    ASSERT_TRUE(exitedWith(unread.status, 0)) << describe(unread.status) << "\n" << unread.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));

    installation_.stdoutFd = -1;
    Outcome next = run({"--update"});
    ASSERT_TRUE(exitedWith(next.status, 0)) << describe(next.status) << "\n" << next.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kProbe, kEcho}));
}

TEST_F(HeadlessProcess, OfflineSendsNothingAndSaysSoOnStandardError) {
    Outcome offline = run({"--update"}, false);
    if (exitedWith(offline.status, 126)) {
        GTEST_SKIP() << offline.err;  // no network namespace to be had here
    }
    EXPECT_TRUE(exitedWith(offline.status, 1)) << describe(offline.status) << "\n" << offline.err;
    EXPECT_EQ(offline.out, "");
    EXPECT_EQ(offline.err, u8(u8"未与互联网连接！\n"));
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

TEST_F(HeadlessProcess, VersionHelpAndUsageErrorsNeedNoDisplay) {
    Outcome version = run({"--version"});
    EXPECT_TRUE(exitedWith(version.status, 0)) << describe(version.status) << version.err;
    EXPECT_TRUE(version.out.starts_with("quorvel ")) << version.out;
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << version.out;

    Outcome help = run({"--help"});
    EXPECT_TRUE(exitedWith(help.status, 0)) << describe(help.status) << help.err;
    EXPECT_TRUE(help.out.starts_with(u8(u8"用法: quorvel"))) << help.out;
    EXPECT_NE(help.out.find("--update"), std::string::npos) << help.out;

    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--force"}, {"--update", "now"}, {"-platform", "offscreen"}}) {
        Outcome usage = run(arguments);
        EXPECT_TRUE(exitedWith(usage.status, 2)) << describe(usage.status) << usage.err;
        EXPECT_EQ(usage.out, "");
        EXPECT_NE(usage.err.find(u8(u8"用法: quorvel")), std::string::npos) << usage.err;
    }
    EXPECT_TRUE(requests_.empty());
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

}  // namespace
}  // namespace quorvel::test
