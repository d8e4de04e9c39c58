// "quorvel.exe --update" as Task Scheduler or a user at cmd starts it: which accounts it sends,
// its lines on the streams it was handed or the console it was started from, its records, its exit
// code, and its end when interrupted.
#include "app/command_line.h"
#include "app/headless_lines.h"
#include "app/status_command.h"
#include "app/windows/headless_run_fixture.h"
#include "ddns/update_state.h"
#include "platform/local_time.h"

namespace quorvel::test {
namespace {

TEST_F(HeadlessRun, UpdatesWithoutAWindowThenSendsOnlyWhatChanged) {
    const HeadlessOutcome first = run("--update");
    EXPECT_EQ(first.exitCode, 0u) << first.err;
    EXPECT_EQ(first.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(first.out,
              "home.example.net 更新成功!\r\n"
              "office.example.org 域名IP和你外网IP已同步!\r\n"
              "测试.example.net 更新成功!\r\n");
    EXPECT_EQ(first.err, "");
    // Beside peizhi.ini: each account with a digest of its password, and its confirmation.
    const std::string state = readFileBytes(stateFile());
    EXPECT_TRUE(state.starts_with("quorvel-state 2\nconfirmed\x1Fhome.example.net\x1F张三\x1F"))
        << state;
    EXPECT_NE(state.find("\x1F\x1F"
                         "203.0.113.7\x1F\x1F"),
              std::string::npos)
        << state;
    EXPECT_EQ(state.find("pw2"), std::string::npos) << state;

    // Nothing happened: nothing printed, so that a scheduler has nothing to report; -v tells
    // every account.
    const HeadlessOutcome second = run("--update");
    EXPECT_EQ(second.exitCode, 0u) << second.err;
    EXPECT_EQ(second.requests, (std::vector<std::string>{kEcho}));
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    const HeadlessOutcome verbose = run("--update --verbose");
    EXPECT_EQ(verbose.exitCode, 0u) << verbose.err;
    EXPECT_EQ(verbose.out,
              "home.example.net IP未变化\r\n"
              "office.example.org IP未变化\r\n"
              "测试.example.net IP未变化\r\n");

    answer("198.51.100.4", "good 198.51.100.4");
    const HeadlessOutcome moved = run("--update");
    EXPECT_EQ(moved.exitCode, 0u) << moved.err;
    EXPECT_EQ(moved.requests, (std::vector<std::string>{kEcho, kOffice}));
    EXPECT_EQ(moved.out, "office.example.org 域名IP和你外网IP已同步!\r\n");

    const HeadlessOutcome forced = run("--update --force");
    EXPECT_EQ(forced.exitCode, 0u) << forced.err;
    EXPECT_EQ(forced.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));

    writeFileBytes(stateFile(), "quorvel-state 2\nconfirmed\x1Fhome.example.net\x1F");  // cut
    const HeadlessOutcome damaged = run("--update");
    EXPECT_EQ(damaged.exitCode, 0u) << damaged.err;
    EXPECT_EQ(damaged.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
}

TEST_F(HeadlessRun, EachOutcomeHasItsLinesAndExitCode) {
    const std::string usageLine = std::string(kUsage).substr(0, std::string(kUsage).find('\n'));
    // The parser's reason for refusing the arguments, then the usage.
    const auto usage = [&usageLine](const std::vector<Text>& arguments) {
        return parseCommandLine(arguments, ArgumentStyle::Windows).problem + "\r\n" + usageLine;
    };
    const struct {
        const char* name;
        std::string arguments;
        bool online;
        int updateStatus;  // of the provider's answers to updates
        DWORD exitCode;
        std::vector<std::string> requests;
        std::string out;                   // how standard output starts
        std::string err;                   // how standard error starts
        bool whole;                        // the outputs end there too
        std::optional<std::string> state;  // how the state file starts, if one is written
    } cases[] = {
        {"a refused login",
         "--update",
         true,
         401,
         1,
         {kEcho, kHome, kOffice, kTest},
         "home.example.net 用户名或密码出错,请检查! (已暂停, 修改该帐号或用 --force 后再发送)\r\n"
         "office.example.org 用户名或密码出错,请检查! (已暂停, 修改该帐号或用 --force 后再发送)\r\n"
         "测试.example.net 用户名或密码出错,请检查! (已暂停, 修改该帐号或用 --force 后再发送)\r\n",
         "",
         true,
         "quorvel-state 2\nheld\x1F"},
        {"a captive portal",
         "--update",
         true,
         200,
         1,
         {kEcho, kHome, kOffice, kTest},
         "home.example.net 不是服务商的回答 (可能需要登录网络) (下次运行再发送)\r\n"
         "office.example.org 域名IP和你外网IP已同步!\r\n"
         "测试.example.net 不是服务商的回答 (可能需要登录网络) (下次运行再发送)\r\n",
         "",
         true,
         "quorvel-state 2\nconfirmed\x1Foffice.example.org\x1F"},
        {"offline",
         "--update --force",
         false,
         200,
         1,
         {},
         "home.example.net 无法连接服务商 (下次运行再发送)\r\n"
         "office.example.org 无法连接服务商 (下次运行再发送)\r\n"
         "测试.example.net 无法连接服务商 (下次运行再发送)\r\n",
         "未与互联网连接！\r\n",
         true,
         "quorvel-state 2\n"},
        {"version", "--version", true, 200, 0, {}, "quorvel 1.0\r\n", "", true, std::nullopt},
        {"help", "--help", true, 200, 0, {}, usageLine + "\r\n", "", false, std::nullopt},
        {"unknown argument",
         "--bogus",
         true,
         200,
         2,
         {},
         "",
         usage({"--bogus"}),
         false,
         std::nullopt},
        {"force alone", "--force", true, 200, 2, {}, "", usage({"--force"}), false, std::nullopt},
        {"an argument after update",
         "--update now",
         true,
         200,
         2,
         {},
         "",
         usage({"--update", "now"}),
         false,
         std::nullopt},
        {"a password in the wrong place",
         "--update mi\x81\x7Cma",
         true,
         200,
         2,
         {},
         "",
         usage({"--update", "mi\x81\x7Cma"}),
         false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileA(stateFile().c_str());
        answer("203.0.113.7", c.updateStatus == 200 ? "<html>Have a good stay!</html>" : "badauth",
               c.updateStatus);
        const RefusedPort offline;  // as the proxy, no page can be reached: no Internet
        const HeadlessOutcome outcome =
            run(c.arguments, c.online ? internet_.hostPort() : offline.hostPort());
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_EQ(outcome.requests, c.requests);
        EXPECT_TRUE(outcome.out.starts_with(c.out)) << outcome.out;
        EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
        if (c.whole) {
            EXPECT_EQ(outcome.out, c.out);
            EXPECT_EQ(outcome.err, c.err);
        }
        // A failed account is confirmed by nothing; a refused one is held.
        EXPECT_EQ(hasStateFile(), c.state.has_value());
        if (c.state && hasStateFile()) {
            EXPECT_TRUE(readFileBytes(stateFile()).starts_with(*c.state))
                << readFileBytes(stateFile());
        }
    }
}

// --status sends nothing and writes nothing; each time in the user's time zone.
TEST_F(HeadlessRun, StatusTellsWhatTheRecordsSayOfEachAccount) {
    secrets_ = {"mi\x81\x7Cma", "pw2", "pw3"};
    const HeadlessOutcome never = run("--status");
    EXPECT_EQ(never.exitCode, 1u) << never.err;
    EXPECT_EQ(never.out,
              "home.example.net 张三 未发送\r\n"
              "office.example.org li 未发送\r\n"
              "测试.example.net 李四 未发送\r\n");
    EXPECT_TRUE(never.requests.empty());
    EXPECT_FALSE(hasStateFile());

    ASSERT_EQ(run("--update").exitCode, 0u);
    const std::string bytes = readFileBytes(stateFile());
    const UpdateState state = parseUpdateState(bytes);
    ASSERT_EQ(state.size(), 3u);
    const auto local = [](std::int64_t moment) {
        return localTimeText(moment, localOffsetSecondsAt(moment));
    };
    const HeadlessOutcome confirmed = run("--status");
    EXPECT_EQ(confirmed.exitCode, 0u) << confirmed.err;
    EXPECT_EQ(confirmed.out, "home.example.net 张三 已确认 192.0.2.10 (" + local(state[0].time) +
                                 ")\r\noffice.example.org li 已确认 203.0.113.7 (" +
                                 local(state[1].time) + ")\r\n测试.example.net 李四 已确认 " +
                                 "192.0.2.30 (" + local(state[2].time) + ")\r\n");
    EXPECT_EQ(confirmed.err, "");
    EXPECT_TRUE(confirmed.requests.empty());
    EXPECT_EQ(readFileBytes(stateFile()), bytes);
}

TEST_F(HeadlessRun, BytesIntoAPipeAreInTheCodePageOfTheConsoleItWasStartedFrom) {
    // The Wine session runs in the Chinese ANSI code page, so that without a console the lines are
    // GBK too.
    ASSERT_EQ(::GetACP(), kGbkCodePage);
    const struct {
        const char* name;
        UINT consoleCodePage;  // 0: this process has no console for the program to attach to
        std::string out;
    } cases[] = {
        {"a console in UTF-8", CP_UTF8,
         utf8(u8"home.example.net 更新成功!\r\n"
              u8"office.example.org 域名IP和你外网IP已同步!\r\n"
              u8"测试.example.net 更新成功!\r\n")},
        {"a console in GBK", kGbkCodePage,
         "home.example.net 更新成功!\r\n"
         "office.example.org 域名IP和你外网IP已同步!\r\n"
         "测试.example.net 更新成功!\r\n"},
        {"no console", 0,
         "home.example.net 更新成功!\r\n"
         "office.example.org 域名IP和你外网IP已同步!\r\n"
         "测试.example.net 更新成功!\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wine: starts this test with a console that has no code page; a console of its own has.
        ::FreeConsole();
        if (c.consoleCodePage != 0) {
            ASSERT_TRUE(::AllocConsole());
            ASSERT_TRUE(::SetConsoleOutputCP(c.consoleCodePage));
        }
        const HeadlessOutcome outcome = run("--update --force");
        EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
    }
}

TEST_F(HeadlessRun, LinesReachTheConsoleItWasStartedFromWhateverItsCodePage) {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    // The US code page has no Chinese characters: only text handed over as UTF-16 shows them.
    ASSERT_TRUE(::SetConsoleOutputCP(kUsCodePage));
    const HeadlessOutcome outcome = run("--update", internet_.hostPort(), false);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(consoleLines(), (std::vector<std::wstring>{
                                  L"home.example.net 更新成功!",
                                  L"office.example.org 域名IP和你外网IP已同步!",
                                  L"测试.example.net 更新成功!",
                              }));
}

TEST_F(HeadlessRun, EachAccountsLineIsOutBeforeTheNextRequestIsAnswered) {
    const std::string firstLines =
        "home.example.net 更新成功!\r\noffice.example.org 域名IP和你外网IP已同步!\r\n";
    std::atomic<bool> outBeforeLastAnswer{false};
    internet_.answer([&](const std::string& request) {
        if (request.starts_with(kTest + " ")) {
            outBeforeLastAnswer = output_.load()->waitForStart(firstLines);
            return httpReply(200, "good 192.0.2.30");
        }
        if (request.starts_with(kEcho + " ")) {
            return httpReply(200, "203.0.113.7");
        }
        return httpReply(200, request.starts_with(kOffice) ? "nochg 203.0.113.7" : "good");
    });
    const HeadlessOutcome outcome = run("--update");
    EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
    EXPECT_TRUE(outBeforeLastAnswer) << outcome.out;
    EXPECT_EQ(outcome.out, firstLines + "测试.example.net 更新成功!\r\n");
}

// Ctrl+C (or Ctrl+Break) on the console while a request hangs: the request ends at once, what
// finished before is kept, and the program ends as an interrupted one, so the next run sends only
// the rest.
TEST_F(HeadlessRun, CtrlCEndsTheRunAsInterruptedAndKeepsWhatFinished) {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    internet_.answer([](const std::string& request) {
        if (request.starts_with(kEcho + " ")) {
            return httpReply(200, "203.0.113.7");
        }
        if (request.starts_with(kOffice)) {
            return silence();
        }
        return httpReply(200, "good 203.0.113.7");
    });
    PipeCapture out;
    PipeCapture err;
    PROCESS_INFORMATION process{};
    std::string whyNotStarted;
    ASSERT_TRUE(start("--update", internet_.hostPort(), out.writeEnd(), err.writeEnd(), process,
                      whyNotStarted))
        << whyNotStarted;
    out.startReading();
    err.startReading();
    ASSERT_TRUE(internet_.waitForRequests(3));  // the echo, home's update, office's hanging one
    // Wine: an event for the program's process group alone is refused, so Ctrl+C goes to the whole
    // console, as a user's key press does, and this process lets it pass.
    ::SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    const std::optional<DWORD> code = waitWatchingWindows(process);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    EXPECT_EQ(code, static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) << err.bytes();
    EXPECT_EQ(out.bytes(),
              "home.example.net 更新成功!\r\noffice.example.org 已中止 (下次运行再发送)\r\n");

    answer("203.0.113.7", "good 203.0.113.7");
    const HeadlessOutcome next = run("--update");
    EXPECT_EQ(next.exitCode, 0u) << next.err;
    EXPECT_EQ(next.requests, (std::vector<std::string>{kEcho, kOffice, kTest}));
}

}  // namespace
}  // namespace quorvel::test
