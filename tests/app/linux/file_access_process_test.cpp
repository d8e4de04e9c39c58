// Who may read the files after the real program saved them, links named as the files, and a
// claim's folder that another user planted: through the window's close and through --update.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/linux/window_driver.h"
#include "support/linux/file_owners.h"

namespace quorvel::test {
namespace {

using test::kNobody;
using test::statOf;

namespace fs = std::filesystem;

// The row the account added in each window test is expected to leave after the saved rows: user,
// password and host, an empty IP field and a CRLF ending.
const std::string kAdded = "neu|pw4|new.example.org|\r\n";

// One starting state of the account file for the save test: the mode it gets before the start, and
// whether it is handed to kNobody.
struct ModeCase {
    const char* name;
    mode_t mode;
    bool givenToNobody;  // root saves a user's file
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ModeCase& modeCase, std::ostream* out) {
    *out << modeCase.name;
}

class WindowSaveModeTest : public DrivenWindowTest,
                           public ::testing::WithParamInterface<ModeCase> {};

// The window's close must rewrite the file with mode 0600 and must not change its owner, whatever
// mode and owner it had.
TEST_P(WindowSaveModeTest, TheCloseLeavesTheFileToItsOwnerAlone) {
    // Only root can chown a file to another user, so that case is skipped for anyone else.
    if (GetParam().givenToNobody && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    const std::string file = installation_.accountFile();
    writeFileBytes(file, kCraftedFile);
    // Set after writing, so the starting mode does not depend on the umask.
    ASSERT_EQ(::chmod(file.c_str(), GetParam().mode), 0);
    if (GetParam().givenToNobody) {
        ASSERT_NO_FATAL_FAILURE(giveToNobody(file));
    }
    // Taken after any hand-over, so for root the expected owner is kNobody, not root.
    const uid_t owner = statOf(file).st_uid;
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kSavedRows + kAdded);
    // The mask keeps the setuid, setgid and sticky bits, so 0664 must end as exactly 0600 with
    // none of them set.
    EXPECT_EQ(statOf(file).st_mode & 07777, 0600u);
    EXPECT_EQ(statOf(file).st_uid, owner);
}

// The lambda makes each test's name end in the case's name, such as
// Modes/WindowSaveModeTest.TheCloseLeavesTheFileToItsOwnerAlone/ReadableByAll.
INSTANTIATE_TEST_SUITE_P(Modes, WindowSaveModeTest,
                         ::testing::Values(ModeCase{"ReadableByAll", 0644, false},
                                           ModeCase{"AUsersFileWritableByTheGroup", 0664, true}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             return std::string(info.param.name);
                         });

using WindowLinkTest = DrivenWindowTest;

// The account file is a dangling link, so the save must fail with a box instead of creating the
// target through it.
TEST_F(WindowLinkTest, ALinkToAMissingFileIsNotReplacedAndTheBoxSaysWhy) {
    const std::string target = installation_.dir().file("gone.ini");
    fs::create_symlink(target, installation_.accountFile());
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    Session& s = session();
    // Escape is pressed here instead of calling closeWithEsc, because a failure box has to be
    // answered before the program ends.
    ASSERT_TRUE(s.key("Escape")) << s.report();
    const SeenBox box = answerBox(u8(u8"^保存失败$"), "c");
    EXPECT_NE(box.text.find(installation_.accountFile()), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(u8(u8"符号链接")), std::string::npos) << box.text;
    expectNormalEnd();
    EXPECT_TRUE(fs::is_symlink(installation_.accountFile()));
    EXPECT_EQ(fs::read_symlink(installation_.accountFile()).string(), target);
    // symlink_status does not follow the link, so this checks that nothing was created at the
    // target's path.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

TEST_F(WindowLinkTest, ALinkToAFileSavesTheFileAndStays) {
    // The target sits in its own subfolder, so only the link is at the account file's path.
    const std::string target = installation_.dir().file("kept") + "/peizhi.ini";
    fs::create_directory(installation_.dir().file("kept"));
    writeFileBytes(target, kCraftedFile);
    ::chmod(target.c_str(), 0644);
    fs::create_symlink(target, installation_.accountFile());
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_TRUE(fs::is_symlink(installation_.accountFile()));
    EXPECT_EQ(readFileBytes(target), kSavedRows + kAdded);
    // The mode is read from the target, since the link itself stays a link.
    EXPECT_EQ(statOf(target).st_mode & 07777, 0600u);
}

// The claim's folder in the temporary folder, planted by another user before the start, with
// XDG_RUNTIME_DIR unset: the window opens all the same and standard error says why.
struct PlantCase {
    const char* name;
    bool givenToNobody;
    // The mode the planted folder gets before the start.
    mode_t mode;
    std::string (*problem)(const std::string& folder);  // as the line says it
};

void PrintTo(const PlantCase& plantCase, std::ostream* out) {
    *out << plantCase.name;
}

class PlantedClaimTest : public DrivenWindowTest,
                         public ::testing::WithParamInterface<PlantCase> {};

// Only the account file's single-window claim is disturbed: the run must still open the window,
// save the new row and explain the problem on standard error.
TEST_P(PlantedClaimTest, TheWindowOpensAndStandardErrorSaysWhy) {
    if (GetParam().givenToNobody && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folder to another user";
    }
    const std::string temporary = installation_.dir().file("tmp");
    // The folder the program is expected to claim in the temporary folder, named by the effective
    // uid; for uid 1000 it is tmp/quorvel-1000.
    const std::string own = temporary + "/quorvel-" + std::to_string(::geteuid());
    fs::create_directories(own);
    ASSERT_EQ(::chmod(own.c_str(), GetParam().mode), 0);
    if (GetParam().givenToNobody) {
        ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    }
    // An empty XDG_RUNTIME_DIR leaves TMPDIR's folder as the place for the claim.
    installation_.ownEnvironment = {"TMPDIR=" + temporary, "XDG_RUNTIME_DIR="};
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kSavedRows + kAdded);
    // The whole line is matched, with the case's own wording of the problem placed in the middle.
    EXPECT_NE(installation_.errors().find(u8(u8"无法确保帐号文件 ") + installation_.accountFile() +
                                          u8(u8" 只在一个窗口中打开: ") + GetParam().problem(own) +
                                          u8(u8"; 窗口照常打开\n")),
              std::string::npos)
        << installation_.errors();
    // The program must leave nothing inside a folder it refused.
    EXPECT_TRUE(fs::is_empty(own));
}

// One folder owned by kNobody with mode 0700, and one of the user's own that everyone may write.
INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedClaimTest,
    ::testing::Values(PlantCase{"AFolderOfAnotherUser", true, 0700,
                                [](const std::string& folder) {
                                    return u8(u8"文件夹 ") + folder + u8(u8" 属于其他用户");
                                }},
                      PlantCase{"AFolderEveryoneMayWrite", false, 0777,
                                [](const std::string& folder) {
                                    return u8(u8"其他用户可以写入文件夹 ") + folder;
                                }}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });

// "quorvel --update" with no display, through a proxy on 127.0.0.1 that confirms every update.
class HeadlessFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFileBytes(installation_.accountFile(), "li|pw2|office.example.org|192.0.2.20\r\n");
        ::chmod(installation_.accountFile().c_str(), 0600);
        proxy_.answer([](const std::string&) { return httpReply(200, "good 192.0.2.20"); });
        installation_.arguments = {"--update"};
    }
    // Runs the program to its end: its exit status.
    std::optional<int> run() {
        // An empty no_proxy leaves no host exempt, so every request goes to the loopback proxy.
        const std::vector<std::string> proxy = {"http_proxy=http://" + proxy_.hostPort(),
                                                "no_proxy="};
        // Returns nullopt when no exit status could be collected; exitedWith checks both the
        // presence and the value.
        return installation_.start(std::nullopt, proxy)->waitForExit();
    }
    std::string stateFile() const { return installation_.dir().file("quorvel-state.txt"); }

    Installation installation_;
    LoopbackHttpServer proxy_;
};

// The first run must be silent. After both files are opened up, one warning must name them both,
// and the state file must come back as 0600 with its owner kept.
TEST_F(HeadlessFileTest, FilesOthersMayReadAreNamedOnceAndTheStateIsSavedForItsOwnerAlone) {
    ASSERT_TRUE(exitedWith(run(), 0)) << installation_.errors();
    EXPECT_EQ(installation_.errors(), "");
    ASSERT_EQ(::chmod(installation_.accountFile().c_str(), 0644), 0);
    ASSERT_EQ(::chmod(stateFile().c_str(), 0664), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(stateFile().c_str(), kNobody, kNobody), 0);  // root runs a user's files
    }
    // Under root this is kNobody after the chown above, so the check below shows the run kept that
    // owner.
    const uid_t owner = statOf(stateFile()).st_uid;

    const auto status = run();
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status) << installation_.errors();
    EXPECT_EQ(installation_.errors(),
              u8(u8"警告: 其他用户可以读取或修改 ") + installation_.accountFile() + u8(u8" 和 ") +
                  stateFile() +
                  u8(u8" (帐号文件中有密码), 请执行 chmod 600 使其只有所有者可以读写\n"));
    EXPECT_EQ(statOf(stateFile()).st_mode & 07777, 0600u);
    EXPECT_EQ(statOf(stateFile()).st_uid, owner);

    // The state file is already 0600 from the run before, so tightening the account file alone
    // must silence the warning.
    ASSERT_EQ(::chmod(installation_.accountFile().c_str(), 0600), 0);
    ASSERT_TRUE(exitedWith(run(), 0)) << installation_.errors();
    EXPECT_EQ(installation_.errors(), "");
}

// A dangling state link makes the run exit 1. The link is left in place and its target is not
// created.
TEST_F(HeadlessFileTest, AStateFileLinkToAMissingFileFailsTheRunAndStays) {
    const std::string target = installation_.dir().file("gone-state.txt");
    fs::create_symlink(target, stateFile());
    const auto status = run();
    EXPECT_TRUE(exitedWith(status, 1)) << describe(status);
    EXPECT_NE(installation_.errors().find(u8(u8"无法写入状态文件: ") + stateFile()),
              std::string::npos)
        << installation_.errors();
    EXPECT_TRUE(fs::is_symlink(stateFile()));
    // symlink_status is used so the check does not follow the link to the path that must still be
    // missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

// A link to an existing state file is written through: the target gets the new state and mode
// 0600, and the link remains.
TEST_F(HeadlessFileTest, AStateFileLinkToAFileSavesTheFileAndStays) {
    const std::string target = installation_.dir().file("kept-state.txt");
    writeFileBytes(target, "quorvel-state 2\n");
    ::chmod(target.c_str(), 0644);
    fs::create_symlink(target, stateFile());
    const auto status = run();
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status) << installation_.errors();
    EXPECT_TRUE(fs::is_symlink(stateFile()));
    EXPECT_NE(readFileBytes(target).find("office.example.org"), std::string::npos)
        << readFileBytes(target);
    EXPECT_EQ(statOf(target).st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace quorvel::test
