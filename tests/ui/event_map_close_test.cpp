// The close against a peizhi.ini that something other than the window changed meanwhile, and the
// clear that takes the conversion's backups with the file, on a plain account list and real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/program.h"
#include "support/box_recorder.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "ui/account_file_messages.h"
#include "ui/event_map.h"
#include "ui/fake_window.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::FakeWindow;

// kLoaded is what each window reads at the start. kSameSize has exactly its length (21 bytes), so
// the case that writes kSameSize shows that the close notices a change that leaves the file's size
// as it was.
constexpr char kLoaded[] = "a|pa|a.example.org|\r\n";
constexpr char kHandAdded[] = "a|pa|a.example.org|\r\nhand|ph|h.example.org|\r\n";
constexpr char kSameSize[] = "b|pb|b.example.org|\r\n";
// This is what the close writes for a window that loaded kLoaded and then had addMine applied: the
// loaded row first, then "mine".
constexpr char kWindowRows[] = "a|pa|a.example.org|\r\nmine|pm|m.example.org|\r\n";

// The window as the user leaves it: the rows it loaded and one added.
void addMine(FakeWindow& window) {
    // Copies the list's rows, appends one and sets them all back, so the loaded rows keep their
    // place ahead of "mine". The new row carries five fields, the last two empty.
    std::vector<test::MemoryAccountList::Row> rows = window.list->rows();
    rows.push_back({"mine", "pm", "m.example.org", "", ""});
    window.list->setRows(rows);
}

class CloseComparisonTest : public ::testing::Test {
  protected:
    // unsavedAtClose is shared by all tests, and an unattended close writes its reason there, so
    // it is emptied to keep one test's record out of the next.
    void TearDown() override { unsavedAtClose.clear(); }

    test::TempDir dir;
    std::string file = dir.file("peizhi.ini");
    test::RefusedPort refused;
    FakeWindow window{file, test::refusedEndpoints(refused)};
    test::BoxRecorder recorder;
};

// Clear answers Yes to the clear's question before the rows are added, so the file is gone from
// disk before the close.
enum class Before { Nothing, Clear };
// An empty optional means no file: none written at the start, or none expected to be left after
// the close.
const std::optional<std::string> kNoFile;

TEST_F(CloseComparisonTest, AFileChangedMeanwhileIsOverwrittenOnlyWhenTheUserSaysSo) {
    // A byte order mark and one row, each character followed by a zero byte. The explicit length
    // of 18 keeps the embedded zeros that a plain C string would stop at.
    const std::string utf16 = std::string(
        "\xFF\xFE"
        "a\0|\0p\0|\0d\0|\0\r\0\n\0",
        18);
    // meanwhile runs between addMine and the close, standing for a change made outside the window.
    // answers are fed to the recorder for the close. asks says whether the changed-file question
    // must appear.
    struct Case {
        const char* name;
        std::optional<std::string> atStart;
        Before before;
        std::function<void(const std::string&)> meanwhile;
        std::vector<MessageAnswer> answers;  // to the question, if one is asked
        bool asks;
        std::optional<std::string> after;
    };
    // Turns fixed bytes into a meanwhile step that writes them over the account file.
    const auto write = [](const char* bytes) {
        return [bytes](const std::string& path) { test::writeFileBytes(path, bytes); };
    };
    const auto nothing = [](const std::string&) {};
    const auto remove = [](const std::string& path) { fs::remove(path); };
    const auto yes = std::vector<MessageAnswer>{MessageAnswer::Yes};
    const auto no = std::vector<MessageAnswer>{MessageAnswer::No};
    // An empty answer list stands for the box being closed with no answer. The case with the
    // closed box shows that this keeps the changed file, as No does.
    const Case cases[] = {
        {"unchanged: saved without a word",
         kLoaded,
         Before::Nothing,
         nothing,
         {},
         false,
         kWindowRows},
        {"a row added by hand, kept", kLoaded, Before::Nothing, write(kHandAdded), no, true,
         kHandAdded},
        {"a row added by hand, overwritten", kLoaded, Before::Nothing, write(kHandAdded), yes, true,
         kWindowRows},
        {"a row added by hand, the box closed",
         kLoaded,
         Before::Nothing,
         write(kHandAdded),
         {},
         true,
         kHandAdded},
        {"replaced by as many other bytes, kept", kLoaded, Before::Nothing, write(kSameSize), no,
         true, kSameSize},
        {"deleted meanwhile, kept deleted", kLoaded, Before::Nothing, remove, no, true, kNoFile},
        {"deleted meanwhile, written again", kLoaded, Before::Nothing, remove, yes, true,
         kWindowRows},
        {"none at the start, none at the close",
         kNoFile,
         Before::Nothing,
         nothing,
         {},
         false,
         "mine|pm|m.example.org|\r\n"},
        {"none at the start, one put meanwhile, kept", kNoFile, Before::Nothing, write(kSameSize),
         no, true, kSameSize},
        {"put where the clear deleted it, kept", kLoaded, Before::Clear, write(kSameSize), no, true,
         kSameSize},
        {"put where the clear deleted it, overwritten", kLoaded, Before::Clear, write(kSameSize),
         yes, true, "mine|pm|m.example.org|\r\n"},
        {"cleared, nothing put: saved without a word",
         kLoaded,
         Before::Clear,
         nothing,
         {},
         false,
         "mine|pm|m.example.org|\r\n"},
        {"the clear's own rewrite of the lines without accounts",
         "note\r\na|pa|a.example.org|\r\n",
         Before::Clear,
         nothing,
         {},
         false,
         "note\r\nmine|pm|m.example.org|\r\n"},
        {"converted at the close, unchanged on disk",
         utf16,
         Before::Nothing,
         nothing,
         {},
         false,
         "a|p|d|\r\nmine|pm|m.example.org|\r\n"},
    };
    // Removing the file and its .bak before each case keeps the UTF-16 case's backup and any file
    // a previous close wrote from leaking into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        fs::remove(file + ".bak");
        if (c.atStart) {
            test::writeFileBytes(file, *c.atStart);
        }
        // A fresh window per case compares against what this case wrote at the start, not with
        // what an earlier case's close saved.
        FakeWindow fresh(file, window.endpoints());
        onMainWindowCreated(fresh);
        // Each case starts with a file that the window is allowed to replace, so any refusal in a
        // case comes from the comparison alone.
        ASSERT_TRUE(fresh.accountFileMayBeReplaced);
        if (c.before == Before::Clear) {
            // This answers only the clear's own question; the close's answers are set after the
            // meanwhile step.
            recorder.answers = {MessageAnswer::Yes};
            onClearChosen(fresh);
        }
        addMine(fresh);
        c.meanwhile(file);
        // Dropping the boxes from start-up and the clear leaves only those the close shows to be
        // counted.
        recorder.boxes.clear();
        recorder.answers = c.answers;

        const bool saved = onMainWindowWillBeDestroyed(fresh);

        if (c.asks) {
            ASSERT_EQ(recorder.boxes.size(), 1u);
            EXPECT_EQ(recorder.boxes[0].text, changedFileQuestion(file));
            EXPECT_EQ(recorder.boxes[0].title, kChangedFileTitle);
            EXPECT_EQ(recorder.boxes[0].buttons, MessageButtons::YesNo);
            EXPECT_EQ(recorder.boxes[0].icon, MessageIcon::Warning);
        } else {
            EXPECT_TRUE(recorder.boxes.empty());
        }
        if (!c.after) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            EXPECT_EQ(test::readFileBytes(file), *c.after);
        }
        // saved must be true exactly when the file ends up holding the window's row. For "deleted
        // meanwhile, kept deleted", after is empty, value_or gives "", and "mine" is not found, so
        // saved must be false.
        EXPECT_EQ(saved, c.after.value_or("").find("mine") != std::string::npos);
        // Attended closes never leave a record, whatever was answered.
        EXPECT_TRUE(unsavedAtClose.empty());
        // Only the UTF-16 case is checked for a backup, and its .bak must hold the original bytes
        // unchanged.
        if (c.atStart == utf16) {
            // The original went to its backup before the save, as always.
            EXPECT_EQ(test::readFileBytes(file + ".bak"), utf16);
        }
    }
}

TEST_F(CloseComparisonTest, AnUnattendedCloseKeepsAChangedFileAndRecordsWhy) {
    test::writeFileBytes(file, kLoaded);
    onMainWindowCreated(window);
    addMine(window);
    test::writeFileBytes(file, kHandAdded);
    recorder.boxes.clear();
    // With an unattended cause no one is asked: the changed file is kept, and the close reports
    // that nothing was saved.
    EXPECT_FALSE(onMainWindowWillBeDestroyed(window, CloseCause::Unattended));
    EXPECT_TRUE(recorder.boxes.empty());
    // The record is the line changedFileLine builds, and it must contain the file's path.
    EXPECT_EQ(unsavedAtClose, changedFileLine(file));
    EXPECT_NE(unsavedAtClose.find(file), Text::npos);
    EXPECT_EQ(test::readFileBytes(file), kHandAdded);
}

// The comparison follows the window's own saves: a second close compares with what the first
// wrote, not with what the start read.
TEST_F(CloseComparisonTest, TheWindowsOwnSaveIsNoChange) {
    test::writeFileBytes(file, kLoaded);
    onMainWindowCreated(window);
    addMine(window);
    // The first close writes kWindowRows. The second close is unattended and would refuse a
    // changed file, so its true result shows the comparison now uses what the first close wrote.
    ASSERT_TRUE(onMainWindowWillBeDestroyed(window));
    recorder.boxes.clear();
    EXPECT_TRUE(onMainWindowWillBeDestroyed(window, CloseCause::Unattended));
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_TRUE(unsavedAtClose.empty());
    EXPECT_EQ(test::readFileBytes(file), kWindowRows);
}

// Accounts read from a file beside the program are saved in another place: the close compares
// what it would overwrite there.
TEST_F(CloseComparisonTest, ASourceElsewhereIsNotWhatTheCloseComparesWith) {
    // The source that is read differs from the file that the close writes, which is the fixture's
    // peizhi.ini.
    const std::string source = dir.file("beside-the-program.ini");
    test::writeFileBytes(source, kLoaded);
    window.source = source;
    onMainWindowCreated(window);
    addMine(window);
    test::writeFileBytes(source, kHandAdded);  // not overwritten by the close: no question
    recorder.boxes.clear();
    EXPECT_TRUE(onMainWindowWillBeDestroyed(window));
    EXPECT_TRUE(recorder.boxes.empty());
    // The rows are saved into the account file itself, not into the source.
    EXPECT_EQ(test::readFileBytes(file), kWindowRows);

    // Now a file in the new place that another start wrote meanwhile.
    test::writeFileBytes(file, kSameSize);
    // The second close now finds a file it has not seen since its last save, asks about it, and No
    // keeps kSameSize.
    recorder.answers = {MessageAnswer::No};
    EXPECT_FALSE(onMainWindowWillBeDestroyed(window));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, changedFileQuestion(file));
    EXPECT_EQ(test::readFileBytes(file), kSameSize);
}

TEST_F(CloseComparisonTest, ClearNamesTheConversionsBackupsAndDeletesThemWithTheFile) {
    test::writeFileBytes(file, kLoaded);
    // These names count as the conversion's backups: the plain .bak and numbered ones. The ten
    // comes after the two, so the question lists them in numeric order.
    const std::vector<std::string> backups = {file + ".bak", file + ".2.bak", file + ".10.bak"};
    // Near-misses that must survive the clear: 1 and 02 as numbers, a letter in place of a number,
    // extra suffixes, no dot, and other files' backups.
    const std::vector<std::string> others = {file + ".old",
                                             file + "bak",
                                             file + ".1.bak",
                                             file + ".02.bak",
                                             file + ".x.bak",
                                             file + ".2.bak.txt",
                                             dir.file("other.ini.bak"),
                                             dir.file("xpeizhi.ini.bak")};
    for (const std::string& path : backups) {
        test::writeFileBytes(path, kLoaded);
    }
    for (const std::string& path : others) {
        test::writeFileBytes(path, kLoaded);
    }
    onMainWindowCreated(window);
    recorder.boxes.clear();

    // With No, nothing is deleted, but the question still names every backup, joined by "、".
    recorder.answers = {MessageAnswer::No};
    onClearChosen(window);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, "确定要清空全部帐号吗？\r\n帐号文件 " + file +
                                          " 和转换编码时保留的副本 " + backups[0] + "、" +
                                          backups[1] + "、" + backups[2] + " 将被删除, 无法恢复。");
    for (const std::string& path : backups) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }

    // Yes deletes the file and all three backups, while every name in others stays.
    recorder.answers = {MessageAnswer::Yes};
    onClearChosen(window);
    EXPECT_FALSE(fs::exists(file));
    for (const std::string& path : backups) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    for (const std::string& path : others) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    // Nothing comes back at the close: the file holds the empty list, and no backup is made.
    recorder.boxes.clear();
    // The close then writes the empty list, so the file exists with no bytes, and no .bak is made
    // for it.
    EXPECT_TRUE(onMainWindowWillBeDestroyed(window));
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(test::readFileBytes(file), "");
    for (const std::string& path : backups) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

// A file that is to be converted at the close keeps no backup once it is cleared: its original
// holds the accounts that the user cleared.
TEST_F(CloseComparisonTest, AClearedFileThatWasToBeConvertedLeavesNoBackupBehind) {
    // The same UTF-16 row as in the first test, which would be converted at the close and would
    // leave its original as a .bak.
    test::writeFileBytes(file, std::string("\xFF\xFE"
                                           "a\0|\0p\0|\0d\0|\0\r\0\n\0",
                                           18));
    onMainWindowCreated(window);
    recorder.answers = {MessageAnswer::Yes};
    onClearChosen(window);
    addMine(window);
    EXPECT_TRUE(onMainWindowWillBeDestroyed(window));
    EXPECT_EQ(test::readFileBytes(file), "mine|pm|m.example.org|\r\n");
    // The clear removed the original, so the converting close has nothing to back up.
    EXPECT_FALSE(fs::exists(file + ".bak"));
}

}  // namespace
}  // namespace quorvel
