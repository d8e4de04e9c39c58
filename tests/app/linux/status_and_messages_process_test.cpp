// The program as a process for what it tells without a window: --status in the user's time zone,
// -V without the window's module, the help's account file, and an account file that cannot be
// read, with the system's reason.
#include <sys/stat.h>

#include <filesystem>

#include "app/status_command.h"
#include "ddns/update_state.h"
#include "process_harness.h"

namespace quorvel::test {
namespace {

struct StatusOutcome {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Two accounts: one with its own IP cell, one that leaves its address to the provider.
const std::string kTwoAccounts =
    "\xD5\xC5\xC8\xFD|mi\x81\x7Cma|home.example.net|192.0.2.10\r\n"
    "li|pw2|office.example.org|\r\n";

class StatusAndMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFileBytes(installation_.accountFile(), kTwoAccounts);
        ::chmod(installation_.accountFile().c_str(), 0600);
        proxy_.answer([](const std::string& request) {
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return httpReply(200, "203.0.113.7");
            }
            return httpReply(200, "good 203.0.113.7");
        });
    }

    // Runs the program to its end, its requests through the proxy, in Beijing time.
    StatusOutcome run(const std::vector<std::string>& arguments) {
        installation_.arguments = arguments;
        installation_.ownEnvironment.push_back("TZ=UTC-8");  // POSIX: eight hours east
        const std::size_t before = proxy_.requests().size();
        const auto program = installation_.start(
            std::nullopt, {"http_proxy=http://" + proxy_.hostPort(), "no_proxy="});
        StatusOutcome outcome;
        outcome.status = program->waitForExit();
        outcome.out = readFileBytes(installation_.dir().file("quorvel.out"));
        outcome.err = installation_.errors();
        requests_ = proxy_.requests().size() - before;
        // Whatever the command, the passwords never show.
        for (const char* password : {"mi\x81\x7Cma", "pw2"}) {
            EXPECT_EQ(outcome.out.find(password), std::string::npos) << outcome.out;
        }
        return outcome;
    }

    std::string stateFile() const { return installation_.dir().file("quorvel-state.txt"); }

    Installation installation_;
    LoopbackHttpServer proxy_;
    std::size_t requests_ = 0;
};

TEST_F(StatusAndMessages, StatusTellsTheRecordsInLocalTimeAndSendsAndWritesNothing) {
    StatusOutcome never = run({"--status"});
    EXPECT_TRUE(exitedWith(never.status, 1)) << describe(never.status) << never.err;
    EXPECT_EQ(never.out, u8(u8"home.example.net 张三 未发送\noffice.example.org li 未发送\n"));
    EXPECT_EQ(never.err, "");
    EXPECT_EQ(requests_, 0u);
    EXPECT_FALSE(std::filesystem::exists(stateFile()));

    StatusOutcome updated = run({"--update"});
    ASSERT_TRUE(exitedWith(updated.status, 0)) << describe(updated.status) << updated.err;
    const UpdateState state = readUpdateState(stateFile());
    ASSERT_EQ(state.size(), 2u);
    const std::string bytes = readFileBytes(stateFile());
    const std::string when = localTimeText(state[0].time, 8 * 60 * 60);

    StatusOutcome confirmed = run({"--status"});
    EXPECT_TRUE(exitedWith(confirmed.status, 0)) << describe(confirmed.status) << confirmed.err;
    EXPECT_EQ(confirmed.out, u8(u8"home.example.net 张三 已确认 192.0.2.10 (") + when + ")\n" +
                                 u8(u8"office.example.org li 已确认 203.0.113.7 (") +
                                 localTimeText(state[1].time, 8 * 60 * 60) + ")\n");
    EXPECT_EQ(confirmed.err, "");
    EXPECT_EQ(requests_, 0u);
    EXPECT_EQ(readFileBytes(stateFile()), bytes);

    writeFileBytes(stateFile(), bytes.substr(0, bytes.size() - 2));  // cut short
    StatusOutcome damaged = run({"--status"});
    EXPECT_TRUE(exitedWith(damaged.status, 1)) << describe(damaged.status) << damaged.err;
    EXPECT_EQ(damaged.out, u8(u8"home.example.net 张三 未发送\noffice.example.org li 未发送\n"));
    EXPECT_EQ(damaged.err, u8(u8"状态文件已损坏或无法读取: ") + stateFile() +
                               u8(u8" (下次运行将发送所有帐号)\n"));
}

// -V only prints: a copy without its window's module, or with a module of another build, which
// would end in "载入启动窗口失败" if it were loaded, prints the version.
TEST_F(StatusAndMessages, VersionNeedsNoWindowModule) {
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "a module of another build" : "no module");
        std::filesystem::remove(installation_.windowModule());
        if (foreign) {
            std::filesystem::copy_file(QUORVEL_FOREIGN_WINDOW_MODULE, installation_.windowModule());
        }
        for (const char* option : {"-V", "--version"}) {
            StatusOutcome version = run({option});
            EXPECT_TRUE(exitedWith(version.status, 0)) << describe(version.status) << version.err;
            EXPECT_EQ(version.out, "quorvel " QUORVEL_VERSION "\n");
            EXPECT_EQ(version.err, "");
        }
    }
}

TEST_F(StatusAndMessages, HelpNamesTheAccountFileOfThisCopyWithoutMakingItsFolder) {
    StatusOutcome portable = run({"--help"});
    EXPECT_TRUE(exitedWith(portable.status, 0)) << describe(portable.status) << portable.err;
    EXPECT_TRUE(portable.out.ends_with(u8(u8"\n帐号文件: ") + installation_.accountFile() + "\n"))
        << portable.out;

    installation_.becomeInstalledCopy();
    const std::string config = installation_.dir().file("config");
    installation_.ownEnvironment = {"XDG_CONFIG_HOME=" + config};
    const std::string accountFile = config + "/quorvel/peizhi.ini";
    StatusOutcome installed = run({"--help"});
    EXPECT_TRUE(exitedWith(installed.status, 0)) << describe(installed.status) << installed.err;
    EXPECT_TRUE(installed.out.ends_with(u8(u8"\n帐号文件: ") + accountFile + "\n"))
        << installed.out;
    EXPECT_FALSE(std::filesystem::exists(config));
    // --status only looks, too: no folder, so no account.
    StatusOutcome status = run({"--status"});
    EXPECT_TRUE(exitedWith(status.status, 1)) << describe(status.status) << status.err;
    EXPECT_EQ(status.err, u8(u8"没有帐号: ") + accountFile + "\n");
    EXPECT_FALSE(std::filesystem::exists(config));
}

// The reason is the system's, in its words; each error line ends in a bare line feed.
TEST_F(StatusAndMessages, AnAccountFileThatCannotBeReadSaysWhy) {
    // Root reads any file: without the capabilities that let it, it obeys the file's mode.
    if (::geteuid() == 0) {
        installation_.launcher = {"setpriv", "--bounding-set",
                                  "-dac_override,-dac_read_search,-fowner"};
    }
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        std::string reason;
    } cases[] = {
        {"no right to read it", [](const std::string& path) { ::chmod(path.c_str(), 0); },
         "Permission denied"},
        {"a folder",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         },
         "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(installation_.accountFile());
        for (const char* command : {"--update", "--status"}) {
            SCOPED_TRACE(command);
            StatusOutcome unread = run({command});
            EXPECT_TRUE(exitedWith(unread.status, 1)) << describe(unread.status) << unread.err;
            EXPECT_EQ(unread.out, "");
            EXPECT_EQ(unread.err, u8(u8"无法读取帐号文件: ") + installation_.accountFile() + " (" +
                                      c.reason + ")\n");
            EXPECT_EQ(requests_, 0u);
        }
    }
}

}  // namespace
}  // namespace quorvel::test
