// The program as Explorer starts it, with the whole program as a process: from folders whose names
// the ANSI code page lacks (Hangul, an emoji), with a file dropped onto it, and with "/?" or a
// wrong argument where no console shows the text, so a message box does.
#include "app/headless_lines.h"
#include "app/windows/account_lines.h"
#include "app/windows/headless_run_fixture.h"
#include "app/windows/settings_folder.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "support/windows/internet_through_proxy.h"

namespace quorvel::test {
namespace {

// The names, in GB18030 as this build's literals are: Hangul, and an emoji beside ASCII.
const char* const kFolderNames[] = {"한글", "dyn😀"};

std::string nameOf(const testing::TestParamInfo<const char*>& info) {
    return info.index == 0 ? "Hangul" : "Emoji";
}

// The usage text as a box shows it, its lines ended by CR LF.
std::string usageInABox(const std::string& first = {}) {
    std::string text = first;
    for (const char c : std::string(kUsage)) {
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return text;
}

// The help's text: the usage, then where this copy keeps its accounts.
std::string helpInABox(const std::string& accountFile) {
    return usageInABox() + "\r\n帐号文件: " + accountFile;
}

class ForeignFolderWindow : public testing::TestWithParam<const char*> {};

TEST_P(ForeignFolderWindow, ShowsTheAccountsBesideTheProgramAndSavesThemThere) {
    const SettingsFolder settings;
    const Installation installation(GetParam());
    writePath(installation.accountFile(), kFile);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    ASSERT_TRUE(program.started()) << program.whyNotStarted();
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(program.messageBox(), nullptr);
    const HWND list = findControl(main, "超级列表框1");
    ASSERT_EQ(rowCount(list), 1);
    EXPECT_EQ(program.cell(list, 0, 2), "home.example.net");
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(list) == 2; }));
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readPath(installation.accountFile()), kFile + kAdded);
    EXPECT_FALSE(settings.used());
}

INSTANTIATE_TEST_SUITE_P(Scripts, ForeignFolderWindow, testing::ValuesIn(kFolderNames), nameOf);

class ForeignFolderHeadlessRun : public HeadlessRun,
                                 public testing::WithParamInterface<const char*> {
  protected:
    ForeignFolderHeadlessRun() : HeadlessRun(GetParam()) {}
};

// The account file as an editor holds it open for writing: the run cannot read it whole.
class OpenForWriting {
  public:
    explicit OpenForWriting(const std::string& path)
        : handle_(::CreateFileW(wideFromText(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenForWriting() { ::CloseHandle(handle_); }
    OpenForWriting(const OpenForWriting&) = delete;
    OpenForWriting& operator=(const OpenForWriting&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

std::string utf8Of(const std::wstring& wide) {
    std::string bytes(wide.size() * 4, '\0');
    bytes.resize(static_cast<std::size_t>(
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                              static_cast<int>(bytes.size()), nullptr, nullptr)));
    return bytes;
}

TEST_P(ForeignFolderHeadlessRun, ReadsTheFileBesideItAndNamesItsPathInEveryCharacter) {
    const SettingsFolder settings;
    const HeadlessOutcome sent = run("--update");
    EXPECT_EQ(sent.exitCode, 0u) << sent.err;
    EXPECT_EQ(sent.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
    EXPECT_TRUE(hasStateFile());
    EXPECT_FALSE(settings.used());

    const OpenForWriting holder(installation_.accountFile());
    ASSERT_TRUE(holder.valid());
    // The system's words for the file that another program keeps others from reading.
    const Text reason = readWholeFile(installation_.accountFile()).systemReason;
    ASSERT_FALSE(reason.empty());
    const std::wstring unread =
        wideFromText("无法读取帐号文件: " + installation_.accountFile() + " (" + reason + ")");
    // On a console, in UTF-16: every character shows, whatever its code page.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    ASSERT_TRUE(::SetConsoleOutputCP(kUsCodePage));
    const HeadlessOutcome onConsole = run("--update", internet_.hostPort(), false);
    EXPECT_EQ(onConsole.exitCode, 1u);
    EXPECT_EQ(consoleLines(), std::vector<std::wstring>{unread});
    // Handed a pipe, in the console's code page: UTF-8 holds every character.
    ASSERT_TRUE(::SetConsoleOutputCP(CP_UTF8));
    const HeadlessOutcome piped = run("--update");
    EXPECT_EQ(piped.exitCode, 1u);
    EXPECT_EQ(piped.err, utf8Of(unread) + "\r\n");
    EXPECT_TRUE(piped.requests.empty());
    ::FreeConsole();
}

INSTANTIATE_TEST_SUITE_P(Scripts, ForeignFolderHeadlessRun, testing::ValuesIn(kFolderNames),
                         nameOf);

TEST(ExplorerStart, AFileDroppedOntoTheProgramOpensTheWindowAsAStartWithoutArguments) {
    const Installation installation("한글");
    writePath(installation.accountFile(), kFile);
    const std::string dropped = installation.folder() + "\\메모 😀.txt";
    writePath(dropped, "notes");
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort(), {}, "\"" + dropped + "\"", true);
    ASSERT_TRUE(program.started()) << program.whyNotStarted();
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(program.messageBox(), nullptr);
    EXPECT_EQ(rowCount(findControl(main, "超级列表框1")), 1);
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readPath(installation.accountFile()), kFile);
    EXPECT_EQ(readPath(dropped), "notes");
}

// Explorer hands the program no console and no streams: the text that is all the command does
// (the help, the usage, the status) is shown in a box, and the exit code is the one the console
// would have seen.
TEST(ExplorerStart, WithoutAConsoleTheHelpAndTheUsageAreShownInABox) {
    const Installation installation;
    const struct {
        const char* name;
        std::string arguments;
        std::string text;
        DWORD exitCode;
    } cases[] = {
        {"cmd's question for help", "/?", helpInABox(installation.accountFile()), 0},
        {"--help", "--help", helpInABox(installation.accountFile()), 0},
        {"--status before any account", "--status", "没有帐号: " + installation.accountFile(), 1},
        {"an unknown option", "--bogus", usageInABox("无法识别的参数: --bogus\r\n"), 2},
        {"a path that names nothing", "\"C:\\missing\\nothing.txt\"",
         usageInABox("无法识别的参数: 第 1 个 (不是选项; 为保护密码, 不显示其内容): "
                     "不是存在的文件或文件夹\r\n"),
         2},
    };
    ::FreeConsole();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(installation, "127.0.0.1:9", {}, c.arguments, true);
        ASSERT_TRUE(program.started()) << program.whyNotStarted();
        const HWND box = program.shownMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), c.text);
        EXPECT_EQ(windowText(box), kDefaultMessageTitle);
        EXPECT_EQ(program.mainWindow(), nullptr);
        pressOk(box);
        EXPECT_EQ(program.exitCode(), c.exitCode);
    }
    EXPECT_FALSE(installation.hasAccountFile());
}

// Started from cmd or with its streams handed over, the same texts go where they always went.
TEST_F(HeadlessRun, WithAConsoleOrStreamsTheHelpAndTheUsageAreWrittenThere) {
    const HeadlessOutcome help = run("/?");
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.out, helpInABox(installation_.accountFile()) + "\r\n");
    EXPECT_EQ(help.err, "");
    const HeadlessOutcome wrong = run("--bogus");
    EXPECT_EQ(wrong.exitCode, 2u);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, usageInABox("无法识别的参数: --bogus\r\n") + "\r\n");
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    const HeadlessOutcome onConsole = run("/?", internet_.hostPort(), false);
    EXPECT_EQ(onConsole.exitCode, 0u);
    const std::vector<std::wstring> lines = consoleLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], wideFromText(Text(kUsage).substr(0, Text(kUsage).find('\n'))));
    ::FreeConsole();
}

}  // namespace
}  // namespace quorvel::test
