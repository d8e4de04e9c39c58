// The whole program as a user meets it: a copy of the built executable started as a process on its
// own Xvfb server, driven with real key presses and clicks from xdotool, and closed with Esc.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/linux/process_harness.h"

namespace quorvel::test {
namespace {

TEST_F(QuorvelWindowTest, EscClosesTheWindowAndSavesEveryAccountOfTheFile) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_TRUE(session().key("Escape")) << session().report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

TEST_F(QuorvelWindowTest, EscWithShiftCtrlOrAltLeavesTheWindowOpen) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    // Each modified Esc stands between keys that build the account added next: the row saved at
    // the close shows that the window took every one of them, so it was open after each.
    Session& s = session();
    ASSERT_TRUE(s.click(kUserNameBox)) << s.report();
    ASSERT_TRUE(s.type("ne")) << s.report();
    ASSERT_TRUE(s.key("shift+Escape")) << s.report();
    ASSERT_TRUE(s.type("u")) << s.report();
    ASSERT_TRUE(s.click(kPasswordBox)) << s.report();
    ASSERT_TRUE(s.key("ctrl+Escape")) << s.report();
    ASSERT_TRUE(s.type("pw4")) << s.report();
    ASSERT_TRUE(s.click(kDomainBox)) << s.report();
    ASSERT_TRUE(s.key("alt+Escape")) << s.report();
    ASSERT_TRUE(s.type("new.example.org")) << s.report();
    ASSERT_TRUE(s.click(kIpBox)) << s.report();
    ASSERT_TRUE(s.type("198.51.100.4")) << s.report();
    ASSERT_TRUE(s.click(kAddButton)) << s.report();
    ASSERT_TRUE(s.key("Escape")) << s.report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), kSavedRows + "neu|pw4|new.example.org|198.51.100.4\r\n");
}

TEST_F(QuorvelWindowTest, WithoutAnAccountFileTheCloseLeavesAnEmptyOne) {
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_TRUE(session().key("Escape")) << session().report();
    expectNormalEnd();
    ASSERT_TRUE(std::filesystem::is_regular_file(installation_.accountFile()));
    EXPECT_EQ(std::filesystem::file_size(installation_.accountFile()), 0u);
    // The file holds passwords in clear text: its owner alone may read it.
    const auto permissions = std::filesystem::status(installation_.accountFile()).permissions();
    EXPECT_EQ(
        permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
        std::filesystem::perms::none);
}

TEST_F(QuorvelWindowTest, OneClickUpdatesThroughTheProxyAndACloseDuringAHangingRequestEndsAtOnce) {
    if (!systemReportsConnection()) {
        GTEST_SKIP() << "the program tests the connection only where an interface other than "
                        "loopback is up";
    }
    // The provider, the IP-echo endpoint and the probe page all stand behind the proxy on
    // 127.0.0.1; the update request is never answered.
    LoopbackHttpServer proxy;
    proxy.answer([](const std::string& request) {
        if (request.starts_with("GET http://ip.3322.net/ ")) {
            return httpReply(200, "203.0.113.9");
        }
        if (request.starts_with("GET http://members.3322.net/dyndns/update?")) {
            return silence();
        }
        return httpReply(200, "<html>home page</html>");
    });
    // No offline box: the start-up reached the probe page and the echo through the proxy. The
    // echo hears the program's own agent.
    ASSERT_NO_FATAL_FAILURE(startAndFocus({"http_proxy=http://" + proxy.hostPort(), "no_proxy="}));
    ASSERT_TRUE(proxy.waitForRequests(2));
    const std::vector<std::string> startUp = proxy.requests();
    EXPECT_TRUE(startUp[0].starts_with("GET http://www.baidu.com/ HTTP/1.0\r\n")) << startUp[0];
    EXPECT_EQ(startUp[1],
              "GET http://ip.3322.net/ HTTP/1.0\r\n"
              "Host: ip.3322.net\r\n"
              "User-Agent: Quorvel/" QUORVEL_VERSION
              "\r\n"
              "Accept: */*\r\n"
              "Proxy-Connection: Keep-Alive\r\n"
              "\r\n");

    Session& s = session();
    ASSERT_TRUE(s.click(kUserNameBox)) << s.report();
    ASSERT_TRUE(s.type("neu")) << s.report();
    ASSERT_TRUE(s.click(kPasswordBox)) << s.report();
    ASSERT_TRUE(s.type("p:w@4")) << s.report();
    ASSERT_TRUE(s.click(kDomainBox)) << s.report();
    ASSERT_TRUE(s.type("new.example.org")) << s.report();
    ASSERT_TRUE(s.click(kAddButton)) << s.report();
    ASSERT_TRUE(s.click(kUpdateButton)) << s.report();
    ASSERT_TRUE(proxy.waitForRequests(3)) << s.report();
    EXPECT_EQ(proxy.requests()[2],
              "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=new.example.org"
              "&myip=&wildcard=OFF HTTP/1.0\r\n"
              "Host: members.3322.net\r\n"
              "Authorization: Basic bmV1OnA6d0A0\r\n"  // neu:p:w@4
              "User-Agent: Quorvel/" QUORVEL_VERSION
              "\r\n"  // the window's updates name the program
              "Accept: */*\r\n"
              "Proxy-Connection: Keep-Alive\r\n"
              "\r\n");

    // The request hangs for as long as the proxy stands; the close does not wait for it.
    ASSERT_TRUE(s.key("Escape")) << s.report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), "neu|p:w@4|new.example.org|\r\n");
}

// A number that xwininfo reports after its label, or -1.
int fieldOf(const std::string& report, const std::string& label) {
    const std::size_t at = report.find(label);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + label.size());
}

TEST_F(QuorvelWindowTest, UnderAWindowManagerTheFrameIsCentredAtItsSizeAndAltF4ClosesIt) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus({}, true));
    Session& s = session();
    // The manager reparents the window into its frame: the window's parent is the frame.
    const auto tree = s.tool({"xwininfo", "-id", s.window(), "-tree"});
    ASSERT_TRUE(tree) << s.report();
    const std::string label = "Parent window id: ";
    const std::size_t at = tree->find(label);
    ASSERT_NE(at, std::string::npos) << *tree;
    const std::size_t idStart = at + label.size();
    const std::string frame = tree->substr(idStart, tree->find(' ', idStart) - idStart);
    const auto info = s.tool({"xwininfo", "-id", frame});
    ASSERT_TRUE(info) << s.report();
    EXPECT_EQ(fieldOf(*info, "Width:"), 643) << *info;
    EXPECT_EQ(fieldOf(*info, "Height:"), 418) << *info;
    EXPECT_EQ(fieldOf(*info, "Absolute upper-left X:"), (1024 - 643) / 2) << *info;
    EXPECT_EQ(fieldOf(*info, "Absolute upper-left Y:"), (768 - 418) / 2) << *info;
    // A fixed size: the manager offers neither maximising nor resizing, but closing and minimising.
    const auto actions = s.tool({"xprop", "-id", s.window(), "_NET_WM_ALLOWED_ACTIONS"});
    ASSERT_TRUE(actions) << s.report();
    EXPECT_NE(actions->find("_NET_WM_ACTION_CLOSE"), std::string::npos) << *actions;
    EXPECT_NE(actions->find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << *actions;
    EXPECT_EQ(actions->find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << *actions;
    EXPECT_EQ(actions->find("_NET_WM_ACTION_RESIZE"), std::string::npos) << *actions;

    // Alt+F4 is the manager's: it asks the window to close, as the close button does.
    ASSERT_TRUE(s.key("alt+F4")) << s.report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

class QuorvelSessionEndTest : public QuorvelWindowTest,
                              public ::testing::WithParamInterface<int> {};

TEST_P(QuorvelSessionEndTest, ClosesTheWindowAndSavesTheAccounts) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    session().program().signal(GetParam());
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuorvelSessionEndTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM ? std::string("Sigterm")
                                                          : std::string("Sighup");
                         });

TEST(QuorvelProcess, WithoutADisplayItReportsTheFatalErrorAndEndsWith255) {
    Installation installation;
    writeFileBytes(installation.accountFile(), kCraftedFile);

    const auto program = installation.start(std::nullopt);
    const auto status = program->waitForExit();

    EXPECT_TRUE(exitedWith(status, 255)) << describe(status) << "\n" << installation.errors();
    const std::string errors = installation.errors();
    EXPECT_NE(errors.find(u8(u8"运行时出错!")), std::string::npos) << errors;
    EXPECT_NE(errors.find(u8(u8"错误信息：载入启动窗口失败")), std::string::npos) << errors;
    // No window was ever destroyed, so the file is as it was.
    EXPECT_EQ(readFileBytes(installation.accountFile()), kCraftedFile);
}

// The executable copied without the module that holds its window, or beside a module of another
// build: nothing can open, and a user who started it from a menu is told why, through the
// desktop's notification tool, or where there is none, a small X window (here stand-ins that note
// what they were asked to show). xmessage draws only Latin-1 and does not wrap: it gets English
// ASCII in short lines. Standard error has LF line ends. The file stays as it was.
TEST(QuorvelProcess, WithoutItsOwnWindowModuleItSaysWhyAndEndsWithOne) {
    const std::string recordArguments = "#!/bin/sh\nprintf '%s\\n' \"$@\" > ";
    const struct {
        const char* name;
        std::optional<std::string> module;  // put beside the program instead of its own
        bool notifications;                 // notify-send works; else only xmessage does
        std::string reason;                 // on standard error and in the notification
        std::string englishReason;          // in xmessage's window
    } cases[] = {
        {"missing", std::nullopt, true, "quorvel-window.so", ""},
        {"of another build", QUORVEL_FOREIGN_WINDOW_MODULE, true,
         u8(u8"不是这个程序同一次构建的窗口模块"), ""},
        {"missing, shown by xmessage", std::nullopt, false, "quorvel-window.so",
         "quorvel-window.so is neither beside the program nor in"},
        {"of another build, shown by xmessage", QUORVEL_FOREIGN_WINDOW_MODULE, false,
         u8(u8"不是这个程序同一次构建的窗口模块"), "is the window module of another build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation installation;
        writeFileBytes(installation.accountFile(), kCraftedFile);
        std::filesystem::remove(installation.windowModule());
        if (c.module) {
            std::filesystem::copy_file(*c.module, installation.windowModule());
        }
        const std::string tools = installation.dir().file("tools");
        std::filesystem::create_directory(tools);
        const std::string shown = installation.dir().file("shown.txt");
        // A notification tool without a notification server fails; so does the stand-in.
        writeFileBytes(tools + "/notify-send",
                       c.notifications ? recordArguments + shown + "\n" : "#!/bin/sh\nexit 1\n");
        writeFileBytes(tools + "/xmessage", recordArguments + shown + "\n");
        for (const char* tool : {"/notify-send", "/xmessage"}) {
            std::filesystem::permissions(tools + tool, std::filesystem::perms::owner_all);
        }
        VirtualDisplay display(installation.dir());
        ASSERT_FALSE(display.name().empty());

        const std::string path = std::getenv("PATH");
        ::setenv("PATH", (tools + ":" + path).c_str(), 1);  // the child's environment is ours
        const auto program = installation.start(display.name());
        ::setenv("PATH", path.c_str(), 1);
        const auto status = program->waitForExit();

        EXPECT_TRUE(exitedWith(status, 1)) << describe(status) << "\n" << installation.errors();
        const std::string errors = installation.errors();
        EXPECT_NE(errors.find(u8(u8"错误信息：载入启动窗口失败")), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_EQ(errors.find('\r'), std::string::npos) << errors;
        const std::string notice = readFileBytes(shown);
        EXPECT_EQ(notice.find('\r'), std::string::npos) << notice;
        if (c.notifications) {
            EXPECT_NE(notice.find(u8(u8"载入启动窗口失败")), std::string::npos) << notice;
            EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
        } else {
            std::string words;  // the text as one line, wherever it was wrapped
            std::istringstream lines(notice);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_LE(line.size(), 60u) << line;
                words += (words.empty() ? "" : " ") + line;
            }
            EXPECT_NE(words.find("Quorvel cannot open its window."), std::string::npos) << notice;
            EXPECT_NE(words.find(c.englishReason), std::string::npos) << notice;
            for (const char byte : notice) {
                ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << notice;
            }
        }
        EXPECT_EQ(readFileBytes(installation.accountFile()), kCraftedFile);
    }
}

}  // namespace
}  // namespace quorvel::test
