// Where the Windows program keeps its files, with the whole program as a process: a program folder
// that cannot be written (a read-only mount, read-only even for root) sends them to
// %APPDATA%\Quorvel, a file there that cannot be replaced is read until the first save, and the
// copies of killed saves go at the next start.
#include "accounts/account_file.h"
#include "app/windows/account_lines.h"
#include "app/windows/headless_run_fixture.h"
#include "app/windows/host_folder.h"
#include "app/windows/settings_folder.h"
#include "platform/message_box.h"
#include "support/windows/internet_through_proxy.h"

namespace quorvel::test {
namespace {

// Starts the program, expects the box (when one is given) before the window, and gives the list's
// row count once the window shows; adds an account when asked, then closes with Esc.
struct Session {
    std::optional<std::string> box;  // its text, or no box at all
    int rows;
    bool add;
};

void runSession(const Installation& installation, const Session& session) {
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    ASSERT_TRUE(program.started()) << program.whyNotStarted();
    if (session.box) {
        const HWND box = program.shownMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), *session.box);
        EXPECT_EQ(windowText(box), kDefaultMessageTitle);
        pressOk(box);
    }
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(program.messageBox(), nullptr);
    const HWND list = findControl(main, "超级列表框1");
    EXPECT_EQ(rowCount(list), session.rows);
    if (session.add) {
        addAccount(main, "neu", "pw", "new.example.net");
        ASSERT_TRUE(waitFor([&] { return rowCount(list) == session.rows + 1; }));
    }
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
}

class ReadOnlyProgramFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(settings_.path().empty()) << "Wine named no roaming settings folder";
    }
    // Skips the test, saying why, where the machine cannot make the folder read-only.
    void makeReadOnly() {
        const std::string whyNot = readOnly_.mount(installation_.folder());
        if (!whyNot.empty()) {
            GTEST_SKIP() << "a read-only program folder needs a bind mount: " << whyNot;
        }
    }

    SettingsFolder settings_;
    Installation installation_;
    ReadOnlyFolder readOnly_;  // unmounted before the installation goes
};

TEST_F(ReadOnlyProgramFolder, WithoutAFileTheAccountsAreSavedInTheSettingsFolderAndReadThere) {
    makeReadOnly();
    if (IsSkipped()) {
        return;
    }
    runSession(installation_, {std::nullopt, 0, true});
    EXPECT_EQ(readPath(settings_.accountFile()), kAdded);
    EXPECT_FALSE(installation_.hasAccountFile());
    runSession(installation_, {std::nullopt, 1, false});
    EXPECT_EQ(readPath(settings_.accountFile()), kAdded);
}

TEST_F(ReadOnlyProgramFolder, AFileThatCannotBeReplacedIsReadUntilTheSettingsFolderHoldsOne) {
    writePath(installation_.accountFile(), kFile);
    makeReadOnly();
    if (IsSkipped()) {
        return;
    }
    const FilesFolder moved{settings_.path(), true, installation_.accountFile()};
    runSession(installation_, {movedFileMessage(moved), 1, true});
    EXPECT_EQ(readPath(settings_.accountFile()), kFile + kAdded);
    EXPECT_EQ(readPath(installation_.accountFile()), kFile);
    // The settings folder's copy is the one from now on: no box, the added account is there.
    runSession(installation_, {std::nullopt, 2, false});
    EXPECT_EQ(readPath(settings_.accountFile()), kFile + kAdded);
}

// The unattended run reads where the window reads and keeps its records where the window saves:
// in the settings folder, where the next run finds them and sends nothing that is unchanged.
class ReadOnlyHeadlessRun : public HeadlessRun {
  protected:
    void updateTwice() {
        const std::string whyNot = readOnly_.mount(installation_.folder());
        if (!whyNot.empty()) {
            GTEST_SKIP() << "a read-only program folder needs a bind mount: " << whyNot;
        }
        const HeadlessOutcome first = run("--update");
        EXPECT_EQ(first.exitCode, 0u) << first.err;
        EXPECT_EQ(first.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
        EXPECT_TRUE(readPath(settings_.stateFile()).starts_with("quorvel-state 2\n"));
        EXPECT_FALSE(hasStateFile());
        const HeadlessOutcome second = run("--update");
        EXPECT_EQ(second.exitCode, 0u) << second.err;
        EXPECT_EQ(second.requests, std::vector<std::string>{kEcho}) << "no update is sent";
        EXPECT_EQ(second.out, "") << "nothing happened, so nothing is said";
    }

    SettingsFolder settings_;
    ReadOnlyFolder readOnly_;  // unmounted before the installation goes
};

TEST_F(ReadOnlyHeadlessRun, AFileBesideThatCannotBeReplacedIsReadAndTheRecordsKeptElsewhere) {
    updateTwice();
    EXPECT_FALSE(pathIsThere(settings_.accountFile())) << "the run never writes peizhi.ini";
}

TEST_F(ReadOnlyHeadlessRun, WithoutAFileBesideTheSettingsFoldersFileIsRead) {
    ASSERT_TRUE(::DeleteFileW(wideFromText(installation_.accountFile()).c_str()));
    settings_.holdAccounts(kAccounts);
    accountsRead_ = settings_.accountFile();
    updateTwice();
}

// A run killed while saving leaves its copy beside the file; the next start of either kind
// removes it, and the copies of the account file's saves too.
const std::vector<std::string> kLeftovers = {"quorvel-state.txt.quorvel-save-4242-1",
                                             "peizhi.ini.quorvel-save-4242-2"};

TEST(LeftoverCopies, TheWindowsStartRemovesThoseOfTheStateAndAccountFiles) {
    SettingsFolder settings;
    Installation installation;
    writePath(installation.accountFile(), kFile);
    for (const std::string& name : kLeftovers) {
        writePath(installation.folder() + "\\" + name, "quorvel-state 2\nconfirmed");
    }
    runSession(installation, {std::nullopt, 1, false});
    for (const std::string& name : kLeftovers) {
        EXPECT_FALSE(pathIsThere(installation.folder() + "\\" + name)) << name;
    }
    EXPECT_EQ(readPath(installation.accountFile()), kFile);
    EXPECT_FALSE(settings.used());
}

TEST_F(HeadlessRun, TheUpdatesStartRemovesTheCopyOfAKilledStateSave) {
    const std::string leftover = installation_.folder() + "\\" + kLeftovers[0];
    writePath(leftover, "quorvel-state 2\nconfirmed");
    const HeadlessOutcome outcome = run("--update");
    EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
    EXPECT_FALSE(pathIsThere(leftover));
    EXPECT_TRUE(hasStateFile());
}

}  // namespace
}  // namespace quorvel::test
