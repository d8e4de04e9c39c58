// peizhi.ini changed by hand while the real window is open: the close asks before it overwrites
// the file, a signal keeps it and says so; and "清空" takes the backups of a conversion with it.
#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

// Not what the window holds: the crafted file plus a hand-added row, written while the window is
// open.
const std::string kHandEdited = kCraftedFile + "\r\nhand|ph|hand.example.org|\r\n";
// The rows the window holds once "neu" has been added, which only a "y" writes over the hand edit.
const std::string kWindowRows = kSavedRows + "neu|pw4|new.example.org|\r\n";
const std::string kAccountsAlone = "a|pa|a.example.org|192.0.2.1\r\nb|pb|b.example.org|\r\n";

// Keep, KeepByEnter, KeepByEsc and Overwrite answer the close's question; Signal ends the program
// with no question, and SignalWhileAsking ends it while the question is shown.
enum class Answer { Keep, KeepByEnter, KeepByEsc, Overwrite, Signal, SignalWhileAsking };

struct ChangeCase {
    const char* name;
    Answer answer;
    // Empty for both signal cases, where no key is pressed.
    const char* keys;  // to the question; none for the signal
};

// Lets gtest print a case by its name.
void PrintTo(const ChangeCase& changeCase, std::ostream* out) {
    *out << changeCase.name;
}

class ChangedFileProcessTest : public DrivenWindowTest,
                               public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedFileProcessTest, AHandEditIsOverwrittenOnlyWhenTheUserSaysSo) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    // The file changes on disk behind the open window, which already holds the added account.
    writeFileBytes(installation_.accountFile(), kHandEdited);
    Session& s = session();
    const Answer answer = GetParam().answer;
    if (answer == Answer::Signal) {
        s.program().signal(SIGTERM);
    } else if (answer == Answer::SignalWhileAsking) {
        // Focuses the main window, then Escape starts the close, which must notice the change and
        // ask.
        ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", s.window()}) && s.key("Escape"))
            << s.report();
        // The signal is sent only once the question is visible, so the test covers a signal that
        // arrives during the question.
        ASSERT_FALSE(s.visibleWindow(u8(u8"^帐号文件已被改变$")).empty()) << s.report();
        s.program().signal(SIGTERM);
    } else {
        ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", s.window()}) && s.key("Escape"))
            << s.report();
        const SeenBox question = answerBox(u8(u8"^帐号文件已被改变$"), GetParam().keys);
        EXPECT_NE(question.text.find(installation_.accountFile()), std::string::npos)
            << question.text;
        EXPECT_NE(question.text.find(u8(u8"是(&Y)")), std::string::npos) << question.text;
        EXPECT_NE(question.text.find(u8(u8"否(&N)")), std::string::npos) << question.text;
    }
    const auto status = s.program().waitForExit();
    const std::string errors = installation_.errors();
    // A signal has no one to answer it: the program exits with 1 and writes to its error output
    // that it kept the file on disk, naming the file. An answered close exits with 0 and writes
    // neither.
    const bool unattended = answer == Answer::Signal || answer == Answer::SignalWhileAsking;
    EXPECT_TRUE(exitedWith(status, unattended ? 1 : 0)) << describe(status) << "\n" << s.report();
    EXPECT_EQ(errors.find(installation_.accountFile()) != std::string::npos, unattended) << errors;
    EXPECT_EQ(errors.find(u8(u8"已保留磁盘上的文件")) != std::string::npos, unattended) << errors;
    // Only a "y" writes the window's rows; every other answer and both signals leave the hand
    // edit.
    EXPECT_EQ(accountFileBytes(), answer == Answer::Overwrite ? kWindowRows : kHandEdited);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChangedFileProcessTest,
    ::testing::Values(ChangeCase{"NoKeepsTheFile", Answer::Keep, "n"},
                      ChangeCase{"EnterKeepsTheFile", Answer::KeepByEnter, "Return"},
                      ChangeCase{"EscKeepsTheFile", Answer::KeepByEsc, "Escape"},
                      ChangeCase{"YesOverwritesIt", Answer::Overwrite, "y"},
                      ChangeCase{"SigtermKeepsItAndSaysSo", Answer::Signal, ""},
                      ChangeCase{"SigtermWhileTheBoxAsks", Answer::SignalWhileAsking, ""}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

using ClearedBackupsProcessTest = DrivenWindowTest;

TEST_F(ClearedBackupsProcessTest, ClearNamesTheBackupsOfAConversionAndDeletesThemWithTheFile) {
    const std::string& file = installation_.accountFile();
    writeFileBytes(file, kAccountsAlone);
    // The .bak and .2.bak names follow the backups of a conversion, which the clear must name and
    // delete.
    writeFileBytes(file + ".bak", kAccountsAlone);
    writeFileBytes(file + ".2.bak", kAccountsAlone);
    writeFileBytes(file + ".notes", kCraftedFile);  // not a conversion's: it stays
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(chooseClear());
    const SeenBox question = answerBox(u8(u8"^清空$"), "y");
    EXPECT_NE(question.text.find(file + ".bak"), std::string::npos) << question.text;
    EXPECT_NE(question.text.find(file + ".2.bak"), std::string::npos) << question.text;
    // The clear deletes them at once; the wait only bounds a clear that never comes.
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    // The file and both backups are deleted together, so polling the first backup is enough to
    // bound the wait.
    while (fs::exists(file + ".bak") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file + ".bak"));
    EXPECT_FALSE(fs::exists(file + ".2.bak"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    // The close saves the empty list, and nothing of the accounts is left.
    EXPECT_EQ(readFileBytes(file), "");
    EXPECT_FALSE(fs::exists(file + ".bak"));
    // A file that only shares the account file's name as a prefix is left as it was.
    EXPECT_EQ(readFileBytes(file + ".notes"), kCraftedFile);
}

}  // namespace
}  // namespace quorvel::test
