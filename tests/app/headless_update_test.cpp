// The run without a window against a loopback provider that also stands for the probe page and
// the IP-echo endpoint, with the account file and the state file in a folder of the test's own.
#include "app/headless_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "ddns/ddns_test_support.h"
#include "ddns/update_request.h"
#include "ddns/update_state.h"
#include "platform/connectivity.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

struct RecordedOutput final : HeadlessOutput {
    void printLine(const Text& line) override { lines.push_back(line); }
    void printError(const Text& line) override { errors.push_back(line); }
    std::vector<Text> lines;
    std::vector<Text> errors;
};

// A GBK user name, a password with "|" as the second byte of a character, a fixed address, an
// account that leaves its address to the provider, and a row that names no account.
const std::string kAccountFile =
    "\xD5\xC5\xC8\xFD|mi\x81\x7Cma|home.example.net|192.0.2.10\r\n"
    "li|pw2|office.example.org|\r\n"
    "||\r\n"
    "wang|pw3|\xB2\xE2\xCA\xD4.example.net|192.0.2.30\r\n";
const std::vector<std::string> kSecrets = {
    "\xD5\xC5\xC8\xFD", "mi\x81\x7Cma", "li", "pw2", "wang", "pw3"};

const std::string kHome =
    "GET /dyndns/update?system=dyndns&hostname=home.example.net"
    "&myip=192.0.2.10&wildcard=OFF HTTP/1.0";
const std::string kOffice =
    "GET /dyndns/update?system=dyndns&hostname=office.example.org"
    "&myip=&wildcard=OFF HTTP/1.0";
const std::string kTest =
    "GET /dyndns/update?system=dyndns&hostname=\xB2\xE2\xCA\xD4.example.net"
    "&myip=192.0.2.30&wildcard=OFF HTTP/1.0";
const std::string kProbe = "GET / HTTP/1.0";
const std::string kEcho = "GET /dyndns/getip HTTP/1.0";

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class HeadlessUpdate : public testing::Test {
  protected:
    void SetUp() override {
        if (!systemReportsConnection()) {
            GTEST_SKIP() << "no network interface other than loopback is up on this machine";
        }
        test::writeFileBytes(accountFile(), kAccountFile);
        provide("203.0.113.7\n", {});
    }

    // The echo's answer, and the provider's answer per host name ("good ..." when not named).
    void provide(const std::string& echo, const std::map<std::string, std::string>& answers) {
        server_.answer([echo, answers](const std::string& request) {
            const std::string line = test::requestLine(request);
            if (line.starts_with("GET /dyndns/getip")) {
                return test::httpReply(200, echo);
            }
            if (line.starts_with("GET /dyndns/update")) {
                const auto found = answers.find(test::hostnameOf(request));
                return test::httpReply(200,
                                       found == answers.end() ? "good 203.0.113.7" : found->second);
            }
            return test::httpReply(200, "<html>probe</html>");
        });
    }

    HeadlessSettings settings() const {
        HeadlessSettings settings;
        settings.accountFile = accountFile();
        settings.stateFile = stateFile();
        settings.endpoints.update = server_.hostPort();
        settings.endpoints.ipEcho = server_.hostPort();
        settings.endpoints.probe = server_.hostPort();
        settings.endpoints.timeouts = HttpTimeouts{5, 5, 10};
        settings.version = "9.8";
        return settings;
    }

    // Runs with the arguments and returns the exit code; the request lines of this run only.
    int run(const std::vector<Text>& arguments, const HeadlessSettings& runSettings) {
        const std::size_t before = server_.requests().size();
        output_ = {};
        const int code = runHeadless(parseHeadlessArguments(arguments), runSettings, output_);
        const std::vector<std::string> all = server_.requests();
        requestLines_.clear();
        for (std::size_t i = before; i < all.size(); ++i) {
            requestLines_.push_back(test::requestLine(all[i]));
        }
        // Whatever the run, no name or password reaches the output.
        for (const std::vector<Text>* texts : {&output_.lines, &output_.errors}) {
            for (const Text& text : *texts) {
                for (const std::string& secret : kSecrets) {
                    EXPECT_EQ(text.find(secret), Text::npos) << text;
                }
            }
        }
        return code;
    }
    int run(const std::vector<Text>& arguments) { return run(arguments, settings()); }

    std::string accountFile() const { return dir_.file("peizhi.ini"); }
    std::string stateFile() const { return dir_.file("quorvel-state.txt"); }

    test::TempDir dir_;
    test::LoopbackHttpServer server_;
    RecordedOutput output_;
    std::vector<std::string> requestLines_;
};

TEST_F(HeadlessUpdate, TheFirstRunSendsEveryAccountInOrderAndTheSecondSendsNothing) {
    provide("203.0.113.7\r\n", {{"office.example.org", "nochg 203.0.113.7"}});
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(output_.lines, (std::vector<Text>{"home.example.net 更新成功!",
                                                "office.example.org 域名IP和你外网IP已同步!",
                                                "\xB2\xE2\xCA\xD4.example.net 更新成功!"}));
    EXPECT_TRUE(output_.errors.empty());
    const UpdateState state = readUpdateState(stateFile());
    ASSERT_EQ(state.size(), 3u);
    EXPECT_EQ(state[0].address, "192.0.2.10");
    EXPECT_EQ(state[1].address, "203.0.113.7");  // the echoed address, for the empty IP cell
    EXPECT_EQ(state[2].address, "192.0.2.30");
    EXPECT_LE(std::abs(state[0].time - secondsNow()), 60);

    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho}));
    EXPECT_EQ(output_.lines,
              (std::vector<Text>{"home.example.net IP未变化", "office.example.org IP未变化",
                                 "\xB2\xE2\xCA\xD4.example.net IP未变化"}));
    EXPECT_EQ(test::readFileBytes(accountFile()), kAccountFile);  // never rewritten
}

TEST_F(HeadlessUpdate, AChangedPublicAddressSendsOnlyTheAccountWithoutIpAndKeepsTheFileOrder) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    provide("198.51.100.4", {});
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho, kOffice}));
    EXPECT_EQ(output_.lines,
              (std::vector<Text>{"home.example.net IP未变化", "office.example.org 更新成功!",
                                 "\xB2\xE2\xCA\xD4.example.net IP未变化"}));
    EXPECT_EQ(readUpdateState(stateFile()).at(1).address, "198.51.100.4");
}

TEST_F(HeadlessUpdate, AChangedIpCellIsSent) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    std::string changed = kAccountFile;
    changed.replace(changed.find("192.0.2.30"), 10, "192.0.2.31");
    test::writeFileBytes(accountFile(), changed);
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    std::string expected = kTest;
    expected.replace(expected.find("192.0.2.30"), 10, "192.0.2.31");
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho, expected}));
}

TEST_F(HeadlessUpdate, AFailedAccountExitsWithOneAndIsSentAgainNextTime) {
    provide("203.0.113.7", {{"office.example.org", "badauth"}});
    ASSERT_EQ(run({"--update"}), kExitFailure);
    EXPECT_EQ(output_.lines, (std::vector<Text>{"home.example.net 更新成功!",
                                                "office.example.org 用户名或密码出错,请检查!",
                                                "\xB2\xE2\xCA\xD4.example.net 更新成功!"}));
    EXPECT_EQ(readUpdateState(stateFile()).size(), 2u);

    provide("203.0.113.7", {});
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho, kOffice}));
}

TEST_F(HeadlessUpdate, ForceSendsEveryAccountWhateverTheState) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    for (const std::vector<Text>& arguments :
         {std::vector<Text>{"--update", "--force"}, std::vector<Text>{"--force", "--update"}}) {
        ASSERT_EQ(run(arguments), kExitSuccess);
        EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));
    }
}

TEST_F(HeadlessUpdate, ADamagedStateFileSendsEverythingAndIsReplaced) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    std::string damaged = test::readFileBytes(stateFile());
    damaged.resize(damaged.size() - 3);  // cut like an interrupted copy
    test::writeFileBytes(stateFile(), damaged);
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(readUpdateState(stateFile()).size(), 3u);
}

TEST_F(HeadlessUpdate, AConfirmationOlderThanTwentyFiveDaysIsSentAgain) {
    const std::int64_t now = secondsNow();
    const std::int64_t day = 24 * 60 * 60;
    ASSERT_TRUE(writeUpdateState(
        stateFile(), {{"home.example.net", "\xD5\xC5\xC8\xFD", "192.0.2.10", now - 26 * day},
                      {"office.example.org", "li", "203.0.113.7", now - 24 * day},
                      {"\xB2\xE2\xCA\xD4.example.net", "wang", "192.0.2.30", now - 60}}));
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kEcho, kHome}));
}

TEST_F(HeadlessUpdate, WithoutAnEchoTheAccountWithoutIpIsAlwaysSent) {
    test::RefusedPort refused;
    HeadlessSettings noEcho = settings();
    noEcho.endpoints.ipEcho = refused.hostPort();
    ASSERT_EQ(run({"--update"}, noEcho), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kHome, kOffice, kTest}));
    EXPECT_EQ(readUpdateState(stateFile()).at(1).address, "");

    ASSERT_EQ(run({"--update"}, noEcho), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kProbe, kOffice}));
}

TEST_F(HeadlessUpdate, OfflineSendsNothingSaysSoAndExitsWithOne) {
    test::RefusedPort refused;
    HeadlessSettings offline = settings();
    offline.endpoints.probe = refused.hostPort();
    ASSERT_EQ(run({"--update", "--force"}, offline), kExitFailure);
    EXPECT_TRUE(requestLines_.empty());
    EXPECT_TRUE(output_.lines.empty());
    EXPECT_EQ(output_.errors, std::vector<Text>{"未与互联网连接！"});
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

TEST_F(HeadlessUpdate, AnAccountFileThatCannotBeReadSendsNothingAndExitsWithOne) {
    std::filesystem::remove(accountFile());
    std::filesystem::create_directory(accountFile());
    ASSERT_EQ(run({"--update"}), kExitFailure);
    EXPECT_TRUE(requestLines_.empty());
    EXPECT_EQ(output_.errors.size(), 1u);
}

TEST_F(HeadlessUpdate, NoAccountsSendsNothingAndSucceeds) {
    std::filesystem::remove(accountFile());
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_TRUE(requestLines_.empty());
    EXPECT_TRUE(output_.lines.empty());
}

TEST_F(HeadlessUpdate, AnyOtherArgumentIsAUsageErrorThatSendsNothing) {
    const std::vector<std::vector<Text>> cases = {
        {"--updat"},
        {"--force"},
        {"update"},
        {"--update", "--update"},
        {"-u"},
        {"--update", "extra"},
        {"--help", "--version"},
        {""},
        {"--update", "--force", "--force"},
        {"\xD5\xC5\xC8\xFD"},
    };
    for (const std::vector<Text>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(parseHeadlessArguments(arguments), HeadlessCommand::UsageError);
        EXPECT_EQ(run(arguments), kExitUsageError);
        EXPECT_TRUE(requestLines_.empty());
        EXPECT_TRUE(output_.lines.empty());
        ASSERT_GE(output_.errors.size(), 2u);
        EXPECT_TRUE(output_.errors[1].starts_with("用法: quorvel")) << output_.errors[1];
    }
    EXPECT_EQ(parseHeadlessArguments({}), HeadlessCommand::Window);
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

TEST_F(HeadlessUpdate, HelpAndVersionPrintAndSendNothing) {
    ASSERT_EQ(run({"--version"}), kExitSuccess);
    EXPECT_EQ(output_.lines, std::vector<Text>{"quorvel 9.8"});
    ASSERT_EQ(run({"--help"}), kExitSuccess);
    ASSERT_FALSE(output_.lines.empty());
    EXPECT_TRUE(output_.lines[0].starts_with("用法: quorvel"));
    EXPECT_TRUE(output_.errors.empty());
    EXPECT_TRUE(requestLines_.empty());
}

}  // namespace
}  // namespace quorvel
