// The whole program as a user meets it on Windows: a copy of quorvel.exe in a folder of its own
// beside a crafted peizhi.ini, started as a process, driven through its windows from this one, and
// closed; then its file's bytes and its exit code are checked. A loopback provider, named to the
// program as its proxy, stands for the Internet.
#include "app/windows/process_harness.h"
#include "support/windows/internet_through_proxy.h"

namespace quorvel::test {
namespace {

// The provider's answers as the proxy sees the requests: the probe page, the IP echo and the
// updates (whose answer the test chooses).
void actAsTheInternet(LoopbackHttpServer& proxy, const Reply& updateReply) {
    proxy.answer([updateReply](const std::string& request) {
        if (request.starts_with(kLookupRequestStart)) {
            return httpReply(200, kLookedUpAddress);
        }
        if (request.find("/dyndns/update") != std::string::npos) {
            return updateReply;
        }
        return httpReply(200, "<html>home page</html>");
    });
}

TEST(QuorvelProcess, OfflineStartShowsTheBoxBeforeTheWindowAndEscSavesTheFileAsLoaded) {
    Installation installation;
    writeFileBytes(installation.accountFile(), kCraftedFile);
    const RefusedPort offline;  // the probe's proxy refuses: no Internet
    Program program(installation, offline.hostPort());
    ASSERT_TRUE(program.started()) << program.whyNotStarted();

    const HWND box = program.shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), "信息：");
    EXPECT_EQ(boxText(box), "未与互联网连接！");
    // The window exists already, with the file loaded, but is shown only after the box.
    const HWND hidden = program.mainWindow();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(::IsWindowVisible(hidden));
    EXPECT_EQ(rowCount(findControl(hidden, "超级列表框1")), kCraftedRows);
    pressOk(box);

    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(windowText(main), kWindowCaption);
    const HWND list = findControl(main, "超级列表框1");
    EXPECT_EQ(program.cell(list, 1, 2), "测试.example.net");
    EXPECT_EQ(program.cell(list, 2, 0), "a\x81|b");
    pressEsc(findControl(main, "编辑框_密码"));
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), kSavedFile);
}

TEST(QuorvelProcess, EveryWayOfClosingSavesTheAccountsAndEndsWithZero) {
    const struct {
        const char* name;
        std::function<void(HWND main)> close;
    } ways[] = {
        {"Esc in the list", [](HWND main) { pressEsc(findControl(main, "超级列表框1")); }},
        {"Esc on a button", [](HWND main) { pressEsc(findControl(main, "按钮2")); }},
        {"close button", [](HWND main) { ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"close request", [](HWND main) { ::PostMessageA(main, WM_CLOSE, 0, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Installation installation;
        LoopbackHttpServer internet;
        actAsTheInternet(internet, httpReply(200, "good"));
        Program program(installation, internet.hostPort());
        const HWND main = program.shownMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(program.messageBox(), nullptr);
        addAccount(main, "用户", "p:w", "home.example.net");
        const HWND list = findControl(main, "超级列表框1");
        ASSERT_TRUE(waitFor([&] { return rowCount(list) == 1; }));
        // No IP typed: the row shows the address that the echo gave.
        EXPECT_EQ(program.cell(list, 0, 4), "203.0.113.9");
        way.close(main);
        EXPECT_EQ(program.exitCode(), 0u);
        EXPECT_EQ(readFileBytes(installation.accountFile()), "用户|p:w|home.example.net|\r\n");
    }
}

// A portal that answers in the echo's place: its page is no address, so a row added without an IP
// shows nothing in its status. The echo hears the program's own agent.
TEST(QuorvelProcess, ALoginPageAsTheEchoGivesNoAddressAndTheEchoHearsTheProgramsAgent) {
    Installation installation;
    LoopbackHttpServer internet;
    internet.answer([](const std::string& request) {
        if (request.starts_with(kLookupRequestStart)) {
            return httpReply(200, "<html><form action=\"/login\">good 203.0.113.9</form></html>");
        }
        return httpReply(200, "<html>home page</html>");
    });
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(program.messageBox(), nullptr);
    addAccount(main, "user", "pw", "home.example.net");
    const HWND list = findControl(main, "超级列表框1");
    ASSERT_TRUE(waitFor([&] { return rowCount(list) == 1; }));
    EXPECT_EQ(program.cell(list, 0, 4), "");
    std::vector<std::string> lookups;
    for (const std::string& request : internet.requests()) {
        if (request.starts_with(kLookupRequestStart)) {
            lookups.push_back(request);
        }
    }
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_NE(lookups[0].find("\r\nUser-Agent: Quorvel/" QUORVEL_VERSION "\r\n"), std::string::npos)
        << lookups[0];
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST(QuorvelProcess, AnUpdateRunWritesEachRowsVerdict) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "good|pass|a.example.net|\r\nbad|pass|b|\r\n");
    LoopbackHttpServer internet;
    internet.answer([](const std::string& request) {
        if (request.find("/dyndns/update") == std::string::npos) {
            return httpReply(200, kLookedUpAddress);
        }
        return httpReply(200, request.find("hostname=a.example.net") != std::string::npos
                                  ? "good 203.0.113.9"
                                  : "badauth");
    });
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    click(main, "按钮2");
    const HWND list = findControl(main, "超级列表框1");
    // From the click the rows say that they wait, then that their request is out.
    ASSERT_TRUE(waitFor([&] {
        const std::string status = program.cell(list, 1, 4);
        return !status.empty() && status != "等待更新…" && status != "正在更新…";
    }));
    EXPECT_EQ(program.cell(list, 0, 4), "更新成功!");
    EXPECT_EQ(program.cell(list, 1, 4), "用户名或密码出错,请检查!");
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    // The verdicts are never saved.
    EXPECT_EQ(readFileBytes(installation.accountFile()),
              "good|pass|a.example.net|\r\nbad|pass|b|\r\n");
}

TEST(QuorvelProcess, ClosingWhileARequestHangsSavesAndEndsAtOnceWithZero) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|hang.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet, silence());
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    const std::size_t before = internet.requests().size();
    click(main, "按钮2");
    ASSERT_TRUE(internet.waitForRequests(before + 1));
    pressEsc(main);
    // The request would keep the worker for the client's 30 s silence time-out; the program must
    // not wait for it, so it has ended well within that.
    EXPECT_EQ(program.exitCode(15000), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), "user|pass|hang.example.net|\r\n");
}

TEST(QuorvelProcess, AddRefusesATextTheFileCannotHoldWithABoxAndAddsNothing) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet, httpReply(200, "good"));
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    addAccount(main, "neu", "ab|cd", "new.example.net");
    const HWND box = program.shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), "信息：");
    EXPECT_EQ(boxText(box), "用户名、密码、域名和IP不能含有“|”或控制字符！");
    pressOk(box);
    ASSERT_TRUE(waitFor([&] { return program.messageBox() == nullptr; }));
    EXPECT_EQ(rowCount(findControl(main, "超级列表框1")), 1);
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), "user|pass|home.example.net|\r\n");
}

}  // namespace
}  // namespace quorvel::test
