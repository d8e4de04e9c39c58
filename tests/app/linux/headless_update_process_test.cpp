// "quorvel --update" as a scheduler starts it: the real program with no display at all, its
// requests going through a proxy on 127.0.0.1 that stands for the provider and its IP-echo
// endpoint; its lines, exit code, state file, and its end when killed.
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>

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
        // As the window saves it: others may neither read nor write it.
        ::chmod(installation_.accountFile().c_str(), 0600);
        answer("203.0.113.7\n");
    }

    void answer(const std::string& echo) {
        proxy_.answer([echo](const std::string& request) {
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return httpReply(200, echo);
            }
            if (request.starts_with("GET http://members.3322.net/dyndns/update?system=dyndns&"
                                    "hostname=home.") &&
                request.find("\r\nUser-Agent: Quorvel/" QUORVEL_VERSION "\r\n") ==
                    std::string::npos) {
                return httpReply(400, "badagent");  // the provider's word for a nameless client
            }
            if (request.starts_with(
                    "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=office.")) {
                return httpReply(200, "nochg 203.0.113.7");
            }
            if (request.starts_with("GET http://members.3322.net/dyndns/update?")) {
                return httpReply(200, "good 203.0.113.7");
            }
            return httpReply(200, "<html>home page</html>");
        });
    }

    // Starts the program with the arguments: through the proxy, or with no network.
    std::unique_ptr<Child> start(const std::vector<std::string>& arguments, bool withNetwork) {
        installation_.arguments = arguments;
        before_ = proxy_.requests().size();
        std::vector<std::string> environment = environment_;
        if (withNetwork) {
            environment.push_back("http_proxy=http://" + proxy_.hostPort());
            environment.push_back("no_proxy=");
        }
        return installation_.start(std::nullopt, environment);
    }

    // Runs the program to its end with the arguments: through the proxy, or with no network.
    Outcome run(const std::vector<std::string>& arguments, bool withNetwork = true) {
        return finish(*start(arguments, withNetwork));
    }

    // Waits for the program's end and gathers what it left.
    Outcome finish(Child& program) {
        Outcome outcome;
        outcome.status = program.waitForExit();
        outcome.out = readFileBytes(installation_.dir().file("quorvel.out"));
        outcome.err = installation_.errors();
        requests_.clear();
        const std::vector<std::string> all = proxy_.requests();
        for (std::size_t i = before_; i < all.size(); ++i) {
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
    std::size_t before_ = 0;
    std::vector<std::string> requests_;
    std::vector<std::string> environment_;  // set for every run besides the proxy
};

const std::string kEcho = "GET http://ip.3322.net/";
const std::string kHome =
    "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=home.example.net"
    "&myip=192.0.2.10&wildcard=OFF";
const std::string kOffice =
    "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=office.example.org"
    "&myip=&wildcard=OFF";
const std::string kTest =
    "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=\xB2\xE2\xCA\xD4"
    ".example.net&myip=192.0.2.30&wildcard=OFF";

TEST_F(HeadlessProcess, UpdatesWithoutADisplayThenSendsOnlyWhatChanged) {
    Outcome first = run({"--update"});
    ASSERT_TRUE(exitedWith(first.status, 0)) << describe(first.status) << "\n" << first.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(first.out, u8(u8"home.example.net 更新成功!\n"
                            u8"office.example.org 域名IP和你外网IP已同步!\n"
                            u8"测试.example.net 更新成功!\n"));
    EXPECT_EQ(first.err, "");
    struct stat state {};
    ASSERT_EQ(::stat(stateFile().c_str(), &state), 0);
    EXPECT_EQ(state.st_mode & 0777, 0600u);
    const std::string stateBytes = readFileBytes(stateFile());
    EXPECT_TRUE(stateBytes.starts_with(
        "quorvel-state 2\nconfirmed\x1Fhome.example.net\x1F\xD5\xC5\xC8\xFD\x1F"))
        << stateBytes;
    EXPECT_NE(stateBytes.find("\x1F\x1F"
                              "203.0.113.7\x1F\x1F"),
              std::string::npos)
        << stateBytes;
    for (const char* password : {"mi\x81\x7Cma", "pw2", "pw3"}) {
        EXPECT_EQ(stateBytes.find(password), std::string::npos) << stateBytes;
    }

    // Nothing happened: nothing printed, so that cron mails nothing; -v tells every account.
    Outcome second = run({"--update"});
    ASSERT_TRUE(exitedWith(second.status, 0)) << describe(second.status) << "\n" << second.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho}));
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    Outcome verbose = run({"--update", "-v"});
    ASSERT_TRUE(exitedWith(verbose.status, 0)) << describe(verbose.status) << verbose.err;
    EXPECT_EQ(verbose.out, u8(u8"home.example.net IP未变化\n"
                              u8"office.example.org IP未变化\n"
                              u8"测试.example.net IP未变化\n"));

    answer("198.51.100.4");
    Outcome moved = run({"--update"});
    ASSERT_TRUE(exitedWith(moved.status, 0)) << describe(moved.status) << "\n" << moved.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kOffice}));
    EXPECT_EQ(moved.out, u8(u8"office.example.org 域名IP和你外网IP已同步!\n"));

    Outcome forced = run({"--update", "--force"});
    ASSERT_TRUE(exitedWith(forced.status, 0)) << describe(forced.status) << "\n" << forced.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));

    writeFileBytes(stateFile(), "quorvel-state 1\nhome.example.net\x1F");  // cut short
    Outcome damaged = run({"--update"});
    ASSERT_TRUE(exitedWith(damaged.status, 0)) << describe(damaged.status) << "\n" << damaged.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
}

TEST_F(HeadlessProcess, ARefusedLoginIsSaidAndHeldUntilForced) {
    proxy_.answer([](const std::string& request) {
        if (request.starts_with("GET http://members.3322.net/dyndns/update?")) {
            return httpReply(401, "badauth");
        }
        return httpReply(200, "203.0.113.7");
    });
    const std::string refused =
        u8(u8" 用户名或密码出错,请检查! (已暂停, 修改该帐号或用 --force 后再发送)\n");
    Outcome failed = run({"--update"});
    EXPECT_TRUE(exitedWith(failed.status, 1)) << describe(failed.status) << "\n" << failed.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(failed.out, "home.example.net" + refused + "office.example.org" + refused +
                              u8(u8"测试.example.net") + refused);

    // The next run sends nothing, not even the echo, and still fails; --force sends again.
    Outcome held = run({"--update"});
    EXPECT_TRUE(exitedWith(held.status, 1)) << describe(held.status) << "\n" << held.err;
    EXPECT_TRUE(requests_.empty());
    EXPECT_TRUE(
        held.out.starts_with(u8(u8"home.example.net 已暂停 (badauth: 用户名或密码错误; "
                                u8"修改该帐号或用 --force 后再发送)\n")))
        << held.out;
    Outcome forced = run({"--update", "--force"});
    EXPECT_TRUE(exitedWith(forced.status, 1)) << describe(forced.status) << "\n" << forced.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
}

// SIGTERM, SIGINT or SIGHUP while a request hangs: the run ends at once as killed by the signal,
// and what finished before is kept, so the next run sends only the rest.
TEST_F(HeadlessProcess, AKillEndsTheRunAsKilledAndKeepsWhatFinished) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove(stateFile());
        proxy_.answer([](const std::string& request) {
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return httpReply(200, "203.0.113.7");
            }
            if (request.find("hostname=office.") != std::string::npos) {
                return silence();
            }
            return httpReply(200, "good 203.0.113.7");
        });
        const auto program = start({"--update"}, true);
        ASSERT_TRUE(proxy_.waitForRequests(before_ + 3));  // echo, home, office's hanging one
        const auto killedAt = std::chrono::steady_clock::now();
        program->signal(signal);
        Outcome killed = finish(*program);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - killedAt);
        std::cout << "[ measured ] " << strsignal(signal) << " to the end: " << took.count()
                  << " ms\n";
        ASSERT_TRUE(killed.status && WIFSIGNALED(*killed.status) &&
                    WTERMSIG(*killed.status) == signal)
            << describe(killed.status) << "\n"
            << killed.err;
        EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice}));
        EXPECT_EQ(killed.out, "home.example.net " + u8(u8"更新成功!\n") + "office.example.org " +
                                  u8(u8"已中止 (下次运行再发送)\n"));

        answer("203.0.113.7\n");
        Outcome next = run({"--update"});
        ASSERT_TRUE(exitedWith(next.status, 0)) << describe(next.status) << "\n" << next.err;
        EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kOffice, kTest}));
    }
}

// A state file that cannot be replaced would make every later run send every account: a run that
// cannot save it is no success.
TEST_F(HeadlessProcess, AStateFileThatCannotBeSavedFailsTheRun) {
    for (const char* kind : {"folder", "FIFO"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove(stateFile());
        if (std::string(kind) == "folder") {
            ASSERT_TRUE(std::filesystem::create_directory(stateFile()));
        } else {
            ASSERT_EQ(::mkfifo(stateFile().c_str(), 0600), 0);
        }
        Outcome outcome = run({"--update"});
        EXPECT_TRUE(exitedWith(outcome.status, 1)) << describe(outcome.status) << outcome.err;
        EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
        EXPECT_NE(outcome.err.find(u8(u8"无法写入状态文件: ")), std::string::npos) << outcome.err;
        std::filesystem::remove_all(stateFile());
    }
}

// A log reader that has gone away ("quorvel --update | head -1", a dead logger) loses the lines
// but neither the remaining accounts nor the state.
TEST_F(HeadlessProcess, AReaderThatHasGoneCostsOnlyTheLines) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    ::close(pipeEnds[0]);
    installation_.stdoutFd = pipeEnds[1];
    Outcome unread = run({"--update"});
    ::close(pipeEnds[1]);
    ASSERT_TRUE(exitedWith(unread.status, 0)) << describe(unread.status) << "\n" << unread.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));

    installation_.stdoutFd = -1;
    Outcome next = run({"--update"});
    ASSERT_TRUE(exitedWith(next.status, 0)) << describe(next.status) << "\n" << next.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho}));
}

TEST_F(HeadlessProcess, OfflineSaysSoOnStandardErrorAndKeepsTheState) {
    Outcome online = run({"--update"});
    ASSERT_TRUE(exitedWith(online.status, 0)) << describe(online.status) << "\n" << online.err;
    const std::string state = readFileBytes(stateFile());
    Outcome offline = run({"--update", "--force"}, false);
    if (exitedWith(offline.status, 126)) {
        GTEST_SKIP() << offline.err;  // no network namespace to be had here
    }
    EXPECT_TRUE(exitedWith(offline.status, 1)) << describe(offline.status) << "\n" << offline.err;
    const std::string unreached = u8(u8" 无法解析服务商的域名 (下次运行再发送)\n");
    EXPECT_EQ(offline.out, "home.example.net" + unreached + "office.example.org" + unreached +
                               u8(u8"测试.example.net") + unreached);
    EXPECT_EQ(offline.err, u8(u8"未与互联网连接！\n"));
    EXPECT_EQ(readFileBytes(stateFile()), state);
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

    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--bogus"},
                                               {"--force"},
                                               {"--update", "now"},
                                               {"-platform", "offscreen", "--bogus"}}) {
        Outcome usage = run(arguments);
        EXPECT_TRUE(exitedWith(usage.status, 2)) << describe(usage.status) << usage.err;
        EXPECT_EQ(usage.out, "");
        EXPECT_NE(usage.err.find(u8(u8"用法: quorvel")), std::string::npos) << usage.err;
    }
    EXPECT_TRUE(requests_.empty());
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

// The installed copy keeps its accounts and records in the user's settings folder, never beside
// itself, whoever runs it (these tests run as root in CI); where that folder cannot be made it
// says so and sends nothing.
TEST_F(HeadlessProcess, TheInstalledCopyKeepsItsFilesInTheSettingsFolderOnly) {
    installation_.becomeInstalledCopy();
    const std::string settings = installation_.dir().file("config") + "/quorvel";
    environment_ = {"XDG_CONFIG_HOME=" + installation_.dir().file("config")};
    std::filesystem::create_directories(settings);
    writeFileBytes(settings + "/peizhi.ini", "li|pw2|office.example.org|\r\n");
    const std::vector<std::string> beside = {"peizhi.ini", "quorvel", "quorvel-window.so"};

    Outcome installed = run({"--update"});
    ASSERT_TRUE(exitedWith(installed.status, 0)) << describe(installed.status) << installed.err;
    EXPECT_EQ(requests_, (std::vector<std::string>{kEcho, kOffice}));
    EXPECT_TRUE(readFileBytes(settings + "/quorvel-state.txt").starts_with("quorvel-state 2\n"));
    EXPECT_FALSE(std::filesystem::exists(stateFile()));

    const std::string blocked = installation_.dir().file("blocked");
    writeFileBytes(blocked, "");  // a file where the settings base should be a folder
    environment_ = {"XDG_CONFIG_HOME=" + blocked};
    Outcome unusable = run({"--update"});
    EXPECT_TRUE(exitedWith(unusable.status, 1)) << describe(unusable.status) << unusable.err;
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ(unusable.err,
              u8(u8"无法保存帐号: ") + blocked + u8(u8"/quorvel (无法创建或写入这个文件夹)\n"));
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

// --version and --help only print: they make no folder, and a text that cannot be written is a
// failure, since printing it is all they do.
TEST_F(HeadlessProcess, VersionAndHelpTouchNoFileAndFailWhenTheirTextIsLost) {
    installation_.becomeInstalledCopy();
    const std::string config = installation_.dir().file("config");
    environment_ = {"XDG_CONFIG_HOME=" + config};
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const char* option : {"--version", "--help"}) {
        SCOPED_TRACE(option);
        installation_.stdoutFd = -1;
        Outcome printed = run({option});
        EXPECT_TRUE(exitedWith(printed.status, 0)) << describe(printed.status) << printed.err;
        installation_.stdoutFd = full;
        Outcome lost = run({option});
        EXPECT_TRUE(exitedWith(lost.status, 1)) << describe(lost.status) << lost.err;
        EXPECT_FALSE(std::filesystem::exists(config));
    }
    installation_.stdoutFd = -1;
    ::close(full);
}

}  // namespace
}  // namespace quorvel::test
