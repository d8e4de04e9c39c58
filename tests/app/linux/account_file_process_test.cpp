// peizhi.ini as the real program meets it: odd files, files it may not read or write, texts that
// the file cannot hold, and copies that killed saves left beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "app/linux/process_harness.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

constexpr Point kListRow{100, 30};  // inside the account list, on its first row

class AccountFileProcessTest : public QuorvelWindowTest {
  protected:
    // The program runs as the ordinary user nobody, for whom folder and file permissions hold.
    // Only root may start it so and hand files to that user.
    static bool mayRunAsNobody() { return ::geteuid() == 0; }
    void runAsNobody() {
        installation_.launcher = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    static void giveToNobody(const std::string& path) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
    }
    // An account file that its owner, the program's user, may write but not read. Root reads
    // every file, so under root the program runs as nobody and the folder and file are its.
    void writeUnreadableFile(const std::string& bytes) {
        writeFileBytes(installation_.accountFile(), bytes);
        if (mayRunAsNobody()) {
            runAsNobody();
            ASSERT_NO_FATAL_FAILURE(giveToNobody(installation_.dir().path()));
            ASSERT_NO_FATAL_FAILURE(giveToNobody(installation_.accountFile()));
        }
        ::chmod(installation_.accountFile().c_str(), 0200);
    }
    // The file's bytes, read by the test once the program has ended.
    std::string unreadableFileBytes() {
        ::chmod(installation_.accountFile().c_str(), 0600);
        return accountFileBytes();
    }
    // Whether a window other than the main one, the popup menu, is shown within the bound.
    bool popupShown() {
        Session& s = session();
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto found = s.xdotool({"search", "--onlyvisible", "--class", "."});
            std::istringstream lines(found.value_or(""));
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line != s.window()) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Chooses "清空" in the list's popup menu.
    void chooseClear() {
        Session& s = session();
        ASSERT_TRUE(s.xdotool({"mousemove", "--window", s.window(), std::to_string(kListRow.x),
                               std::to_string(kListRow.y), "click", "3"}))
            << s.report();
        ASSERT_TRUE(popupShown()) << s.report();
        ASSERT_TRUE(s.key("Down")) << s.report();
        ASSERT_TRUE(s.key("Down")) << s.report();
        ASSERT_TRUE(s.key("Return")) << s.report();
    }
    // Types an account into the entry boxes and clicks "添加".
    void addAccount(const std::string& user, const std::string& password,
                    const std::string& domain) {
        Session& s = session();
        ASSERT_TRUE(s.click(kUserNameBox) && s.type(user)) << s.report();
        ASSERT_TRUE(s.click(kPasswordBox) && s.type(password)) << s.report();
        ASSERT_TRUE(s.click(kDomainBox) && s.type(domain)) << s.report();
        ASSERT_TRUE(s.click(kAddButton)) << s.report();
    }
    void closeWithEsc() {
        Session& s = session();
        ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", s.window()}) && s.key("Escape"))
            << s.report();
        expectNormalEnd();
    }
};

TEST_F(AccountFileProcessTest, AFifoNeitherStopsTheStartNorIsReplaced) {
    ASSERT_EQ(::mkfifo(installation_.accountFile().c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_TRUE(fs::is_fifo(installation_.accountFile()));
}

TEST_F(AccountFileProcessTest, ALinkToAnEndlessDeviceNeitherStopsTheStartNorIsReplaced) {
    fs::create_symlink("/dev/zero", installation_.accountFile());
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(fs::read_symlink(installation_.accountFile()), "/dev/zero");
}

TEST_F(AccountFileProcessTest, AHugeSparseFileLoadsItsAccountsUpToItsFirstZeroByte) {
    writeFileBytes(installation_.accountFile(), kCraftedFile + "\r\n");
    fs::resize_file(installation_.accountFile(), std::uintmax_t{100} << 30);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

TEST_F(AccountFileProcessTest, AFileWithLfLineEndsKeepsEveryAccountAndIsSavedWithCrLf) {
    writeFileBytes(installation_.accountFile(),
                   "a|pa|a.example.org|192.0.2.1\nb|pb|b.example.org|\r\nc|pc|c.example.org|\n");
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(),
              "a|pa|a.example.org|192.0.2.1\r\nb|pb|b.example.org|\r\nc|pc|c.example.org|\r\n");
}

TEST_F(AccountFileProcessTest, AFileTheUserMayNotReadIsNotReplacedAtTheClose) {
    ASSERT_NO_FATAL_FAILURE(writeUnreadableFile(kSavedRows));
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(unreadableFileBytes(), kSavedRows);
}

TEST_F(AccountFileProcessTest, ClearDeletesAnOrdinaryFileAndTheCloseLeavesAnEmptyOne) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(chooseClear());
    // The clear deletes the file at once; the wait only bounds a clear that never comes.
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (fs::exists(installation_.accountFile()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(fs::exists(installation_.accountFile()));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), "");
}

TEST_F(AccountFileProcessTest, ClearKeepsAFileTheUserMayNotRead) {
    ASSERT_NO_FATAL_FAILURE(writeUnreadableFile(kSavedRows));
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(chooseClear());
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(unreadableFileBytes(), kSavedRows);
}

TEST_F(AccountFileProcessTest, ClearKeepsAReadOnlyFile) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ::chmod(installation_.accountFile().c_str(), 0444);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(chooseClear());
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kCraftedFile);
}

TEST_F(AccountFileProcessTest, InAFolderTheUserMayNotWriteTheCloseRewritesTheFileInPlace) {
    if (!mayRunAsNobody()) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    runAsNobody();
    // The folder stays root's, its mode 0755: nobody may not create a file in it.
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    giveToNobody(installation_.accountFile());
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kSavedRows + "neu|pw4|new.example.org|\r\n");
}

TEST_F(AccountFileProcessTest, TextsTheFileCannotHoldAreRefusedWithABoxAndNothingIsAdded) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "ab|cd", "new.example.org"));
    Session& s = session();
    const std::string box = s.visibleWindow(u8(u8"^信息：$"));
    ASSERT_FALSE(box.empty()) << s.report();
    ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", box}) && s.key("Return")) << s.report();
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

TEST_F(AccountFileProcessTest, ACopyThatAKilledSaveLeftIsGoneOnceTheWindowShows) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    const std::string leftover = installation_.accountFile() + ".quorvel-save-4711-0";
    writeFileBytes(leftover, kSavedRows);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    EXPECT_FALSE(fs::exists(leftover));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

}  // namespace
}  // namespace quorvel::test
