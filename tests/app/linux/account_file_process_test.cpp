// peizhi.ini as the real program meets it: odd files, files it may not read or write, texts that
// the file cannot hold, and copies that killed saves left beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <ostream>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

using AccountFileProcessTest = DrivenWindowTest;

// Its size is over the read limit: it is refused before a byte is read, the start says so, and
// the close leaves it as it was.
TEST_F(AccountFileProcessTest, AHugeSparseFileIsRefusedByItsSizeAndKeptAsItWas) {
    // 100 shifted left by 30 is 100 × 1,073,741,824 = 107,374,182,400 bytes, far over the 64 MB
    // that the second box names, so the start refuses the file by its size alone.
    constexpr std::uintmax_t kSize = std::uintmax_t{100} << 30;
    writeFileBytes(installation_.accountFile(), kCraftedFile + "\r\n");
    // resize_file pads the file past its real bytes with a hole, so the disk needs only the few
    // real bytes, not the full size.
    fs::resize_file(installation_.accountFile(), kSize);
    const std::vector<SeenBox> boxes = startThroughBoxes();
    ASSERT_FALSE(boxes.empty()) << session().report();
    EXPECT_NE(boxes[0].text.find(u8(u8"无法完整读取帐号文件")), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(u8(u8"文件大于 64 MB")), std::string::npos) << boxes[0].text;
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    // The close must not have shrunk, truncated or rewritten the file: its size stays the 100 GiB
    // that was set.
    EXPECT_EQ(fs::file_size(installation_.accountFile()), kSize);
    std::ifstream file(installation_.accountFile(), std::ios::binary);
    // The two extra bytes are the "\r\n" written after kCraftedFile; reading only this start
    // avoids reading the whole sparse file back.
    std::string start(kCraftedFile.size() + 2, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, kCraftedFile + "\r\n");
}

TEST_F(AccountFileProcessTest, AFileWithLfLineEndsKeepsEveryAccountAndIsSavedWithCrLf) {
    // The first and third lines end with a bare LF and the second with CRLF, so both line ends
    // must be read as row ends.
    writeFileBytes(installation_.accountFile(),
                   "a|pa|a.example.org|192.0.2.1\nb|pb|b.example.org|\r\nc|pc|c.example.org|\n");
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    // The close saves even without an edit, and every row comes back with CRLF, including the two
    // that had a bare LF.
    EXPECT_EQ(accountFileBytes(),
              "a|pa|a.example.org|192.0.2.1\r\nb|pb|b.example.org|\r\nc|pc|c.example.org|\r\n");
}

// Run as nobody in a root-owned folder, the save cannot make a new file beside the account file,
// so it can only write into the existing file.
TEST_F(AccountFileProcessTest, InAFolderTheUserMayNotWriteTheCloseRewritesTheFileInPlace) {
    if (!mayRunAsNobody()) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    runAsNobody();
    // The folder stays root's, its mode 0755: nobody may not create a file in it.
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    // Only the file itself is handed to nobody, so it is writable while its folder is not.
    giveToNobody(installation_.accountFile());
    // The file can take the save in place: the start says nothing about it.
    const std::vector<SeenBox> boxes = startThroughBoxes();
    // Exactly one box, the one the next check looks for; a second box would mean the start
    // complained about the file.
    ASSERT_EQ(boxes.size(), 1u) << session().report();
    EXPECT_NE(boxes[0].text.find(u8(u8"未与互联网连接")), std::string::npos) << boxes[0].text;
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    // The added account follows the rows of the crafted file, with an empty last field because no
    // address was given.
    EXPECT_EQ(accountFileBytes(), kSavedRows + "neu|pw4|new.example.org|\r\n");
}

// "|" separates the fields of a row, so a password holding it would split into extra fields when
// the file is read again.
TEST_F(AccountFileProcessTest, TextsTheFileCannotHoldAreRefusedWithABoxAndNothingIsAdded) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "ab|cd", "new.example.org"));
    // The anchored pattern matches only a window with exactly this title; Return dismisses the
    // box.
    const SeenBox box = answerBox(u8(u8"^信息：$"), "Return");
    EXPECT_NE(box.text.find("|"), std::string::npos) << box.text;
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    // The file is what a plain close of the crafted file writes, so the refused account left no
    // row behind.
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

TEST_F(AccountFileProcessTest, ACopyThatAKilledSaveLeftIsGoneOnceTheWindowShows) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    // The name follows the pattern of a save's copy beside the file; the numbers after it carry no
    // meaning the test checks.
    const std::string leftover = installation_.accountFile() + ".quorvel-save-4711-0";
    writeFileBytes(leftover, kSavedRows);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    // By the time startAndFocus returns, the window is up, so the copy must already be deleted.
    EXPECT_FALSE(fs::exists(leftover));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    // The leftover's bytes do not stop the ordinary save of the account file at the close.
    EXPECT_EQ(accountFileBytes(), kSavedRows);
}

// ---- Files that the start cannot read whole: a box names them, and they stay as they were -------

enum class Unread { Fifo, LinkToAnEndlessDevice, FileTheUserMayNotRead };

// make builds the account file in one of three forms that a start cannot read whole, and
// checkUntouched checks, after the program has ended, that the same form is still there.
class UnreadFileProcessTest : public DrivenWindowTest,
                              public ::testing::WithParamInterface<Unread> {
  protected:
    void make() {
        const std::string& file = installation_.accountFile();
        switch (GetParam()) {
            case Unread::Fifo:
                // Opening a FIFO for reading blocks until a writer comes, so a start that opened
                // it without care would hang.
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                break;
            case Unread::LinkToAnEndlessDevice:
                // /dev/zero never ends, so reading the link's target to its end could never
                // finish.
                fs::create_symlink("/dev/zero", file);
                break;
            case Unread::FileTheUserMayNotRead:
                writeUnreadableFile(kSavedRows);
                break;
        }
    }
    // Once the program has ended.
    void checkUntouched() {
        const std::string& file = installation_.accountFile();
        switch (GetParam()) {
            case Unread::Fifo:
                // Still a FIFO: a save that replaced it with a regular file would fail this.
                EXPECT_TRUE(fs::is_fifo(file));
                break;
            case Unread::LinkToAnEndlessDevice:
                // The link itself must remain and still point at /dev/zero, not be replaced by a
                // file of accounts.
                EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
                break;
            case Unread::FileTheUserMayNotRead:
                EXPECT_EQ(unreadableFileBytes(), kSavedRows);
                break;
        }
    }
};

TEST_P(UnreadFileProcessTest, TheStartSaysTheChangesWillNotBeSavedAndTheFileStaysAsItWas) {
    // make asserts inside a void helper, so its fatal failure ends the test only through this
    // wrapper.
    ASSERT_NO_FATAL_FAILURE(make());
    const std::vector<SeenBox> boxes = startThroughBoxes();
    // startThroughBoxes can fail fatally inside; the test stops here rather than driving a window
    // that never showed.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(boxes.size(), 1u) << session().report();
    // The first box names the file by its full path.
    EXPECT_NE(boxes[0].text.find(installation_.accountFile()), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(u8(u8"不会保存")), std::string::npos) << boxes[0].text;
    // The added account gives the close something to save, so the file staying as it was proves
    // that no save took place.
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    checkUntouched();
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadFileProcessTest,
                         ::testing::Values(Unread::Fifo, Unread::LinkToAnEndlessDevice,
                                           Unread::FileTheUserMayNotRead),
                         [](const ::testing::TestParamInfo<Unread>& info) {
                             // The generator turns each value into a suffix for the test's name.
                             return std::string(info.param == Unread::Fifo ? "Fifo"
                                                : info.param == Unread::LinkToAnEndlessDevice
                                                    ? "LinkToAnEndlessDevice"
                                                    : "FileTheUserMayNotRead");
                         });

// ---- "清空" asks first ------------------------------------------------------------------------

// Files that the start says cannot be saved are kept whatever the answer.
enum class ClearedFile { Ordinary, ReadOnly, NotReadable };

// Only account rows, so a "y" leaves no line to keep and the file can be deleted outright.
const std::string kAccountsOnly = "a|pa|a.example.org|192.0.2.1\r\nb|pb|b.example.org|\r\n";

// One answer to the clear question: the key pressed, how the file is set up before the start, its
// bytes then, and the bytes expected after the window has closed.
struct ClearCase {
    const char* name;
    std::string key;  // the answer to the question
    ClearedFile file;
    std::string original;
    std::string savedAfter;  // the file once the window has closed
    // True when the file must be gone while the window is still open, right after the answer.
    bool deletedAtOnce = false;
};

// gtest prints a parameter with this function in its messages, so only the case's name appears.
void PrintTo(const ClearCase& clearCase, std::ostream* out) {
    *out << clearCase.name;
}

class ClearProcessTest : public DrivenWindowTest,
                         public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearProcessTest, OnlyYesClearsTheListAndDeletesTheFile) {
    if (GetParam().file == ClearedFile::NotReadable) {
        ASSERT_NO_FATAL_FAILURE(writeUnreadableFile(kSavedRows));
    } else {
        // A read-only file is first written here with its bytes, then made read-only below.
        writeFileBytes(installation_.accountFile(), GetParam().original);
    }
    if (GetParam().file == ClearedFile::ReadOnly) {
        ::chmod(installation_.accountFile().c_str(), 0444);
    }
    // The boxes are not checked here: a read-only or unreadable file may bring one up at the
    // start, and only a fatal failure matters.
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(chooseClear());
    // The question must name the file it will delete and offer the yes and no buttons with their
    // keys.
    const SeenBox question = answerBox(u8(u8"^清空$"), GetParam().key);
    EXPECT_NE(question.text.find(installation_.accountFile()), std::string::npos) << question.text;
    EXPECT_NE(question.text.find(u8(u8"是(&Y)")), std::string::npos) << question.text;
    EXPECT_NE(question.text.find(u8(u8"否(&N)")), std::string::npos) << question.text;
    if (GetParam().deletedAtOnce) {
        // The clear deletes the file at once; the wait only bounds a clear that never comes.
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        // Polls every 20 ms until the file is gone or kWaitBound passes, whichever comes first.
        while (fs::exists(installation_.accountFile()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(fs::exists(installation_.accountFile()));
    }
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    // An unreadable file is read back through its own helper; every other case is read as the
    // account file.
    EXPECT_EQ(
        GetParam().file == ClearedFile::NotReadable ? unreadableFileBytes() : accountFileBytes(),
        GetParam().savedAfter);
}

// Only "y" clears: Return and Escape keep every account as "n" does, and a read-only or unreadable
// file keeps its bytes even after a "y". When a "y" leaves a line behind, deletedAtOnce stays
// false because the file keeps that line.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClearProcessTest,
    ::testing::Values(
        ClearCase{"YesDeletesTheFile", "y", ClearedFile::Ordinary, kAccountsOnly, "", true},
        // A line that holds no account is not the user's to lose by a clear.
        ClearCase{"YesKeepsTheLinesThatHoldNoAccount", "y", ClearedFile::Ordinary, kCraftedFile,
                  "short|line\r\n"},
        ClearCase{"NoKeepsEveryAccount", "n", ClearedFile::Ordinary, kCraftedFile, kSavedRows},
        ClearCase{"EnterKeepsEveryAccount", "Return", ClearedFile::Ordinary, kCraftedFile,
                  kSavedRows},
        ClearCase{"EscKeepsEveryAccount", "Escape", ClearedFile::Ordinary, kCraftedFile,
                  kSavedRows},
        ClearCase{"YesKeepsAReadOnlyFile", "y", ClearedFile::ReadOnly, kCraftedFile, kCraftedFile},
        ClearCase{"YesKeepsAFileTheUserMayNotRead", "y", ClearedFile::NotReadable, kSavedRows,
                  kSavedRows}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
