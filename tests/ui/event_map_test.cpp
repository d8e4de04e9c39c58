// The window's events on a plain account list and real files: the one box the start-up shows
// about the account file, the close that saves or asks, and the question before "清空".
#include "ui/event_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/program.h"
#include "app/public_ip.h"
#include "support/box_recorder.h"
#include "support/memory_account_list.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "ui/fake_window.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::MemoryAccountList;
using Row = MemoryAccountList::Row;
using test::FakeWindow;

void makeReadOnly(const std::string& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}
void makeWritable(const std::string& path) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

class EventMapTest : public ::testing::Test {
  protected:
    void TearDown() override {
        publicIpText.clear();
        unsavedAtClose.clear();
        if (fs::exists(file)) {
            makeWritable(file);
        }
    }

    // The boxes of the start-up that are not the lookup's (no network is reached here).
    std::vector<MessageBoxRequest> fileBoxes() const {
        std::vector<MessageBoxRequest> found;
        for (const MessageBoxRequest& box : recorder.boxes) {
            if (box.text != "未与互联网连接！") {
                found.push_back(box);
            }
        }
        return found;
    }

    test::TempDir dir;
    std::string file = dir.file("peizhi.ini");
    test::RefusedPort refused;
    FakeWindow window{file, test::refusedEndpoints(refused)};
    test::BoxRecorder recorder;
};

TEST_F(EventMapTest, TheStartUpTellsOfAFileThatWillNotTakeTheChangesOrWillBeConverted) {
    const std::string utf16 = std::string("\xFF\xFEu\0|\0p\0|\0d\0|\0\r\0\n\0", 18);
    std::string tooLarge = "u|p|d|\r\n";
    tooLarge.resize(kReadLimit + 1, 'x');
    struct Case {
        const char* name;
        std::function<void()> prepare;
        Text box;  // empty: no box about the file
        bool mayBeReplaced;
    };
    // The system's words for a folder where a file should be.
#ifdef _WIN32
    const Text kFolderReason = "是一个文件夹";
#else
    const Text kFolderReason = "Is a directory";
#endif
    const Case cases[] = {
        {"no file", [] {}, "", true},
        {"a GBK file", [&] { test::writeFileBytes(file, "u|p|d|\r\n"); }, "", true},
        {"a UTF-16 file", [&] { test::writeFileBytes(file, utf16); },
         "帐号文件 " + file + " 是 UTF-16 编码的, 保存时将转换为 GBK。\r\n原文件保留为 " + file +
             ".bak。",
         true},
        {"a file over the read limit", [&] { test::writeFileBytes(file, tooLarge); },
         "无法完整读取帐号文件 " + file +
             " (文件大于 64 MB, 不是帐号文件)。\r\n本次的修改都不会保存, 文件保持原样。",
         false},
        {"a read-only file",
         [&] {
             test::writeFileBytes(file, "u|p|d|\r\n");
             makeReadOnly(file);
         },
         "帐号文件 " + file +
             " 无法保存 (文件或所在文件夹不能写入)。\r\n本次的修改都不会保存, 文件保持原样。",
         false},
        {"a folder in the file's place", [&] { fs::create_directory(file); },
         "无法完整读取帐号文件 " + file + " (" + kFolderReason +
             ")。\r\n本次的修改都不会保存, 文件保持原样。",
         false},
        {"a file with a zero byte",
         [&] { test::writeFileBytes(file, std::string("u|p|d|\r\nv|q\0|e|\r\n", 17)); },
         "无法完整读取帐号文件 " + file +
             " (文件含有零字节, 不是文本文件或已损坏)。\r\n本次的修改都不会保存, 文件保持原样。",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        c.prepare();
        recorder.boxes.clear();
        FakeWindow fresh(file, window.endpoints());
        onMainWindowCreated(fresh);
        const std::vector<MessageBoxRequest> boxes = fileBoxes();
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].buttons, MessageButtons::Ok);
        }
        EXPECT_EQ(fresh.accountFileMayBeReplaced, c.mayBeReplaced);
        if (fs::is_regular_file(file)) {
            makeWritable(file);
        }
    }
}

// A list that shows its rows only once the load has ended must have shown them before any box of
// the start-up, which the user reads with the window behind it.
TEST_F(EventMapTest, TheLoadIsMarkedAroundItsRowsAndEndsBeforeAnyBox) {
    test::writeFileBytes(file, "a|1|a.example.net|\r\nb|2|b.example.net|\r\n");
    std::size_t boxesWhenLoaded = 0;
    window.onLoadEnds = [&] { boxesWhenLoaded = recorder.boxes.size(); };
    onMainWindowCreated(window);
    EXPECT_EQ(window.loadSteps, (std::vector<int>{0, 2}));
    EXPECT_EQ(boxesWhenLoaded, 0u);
    EXPECT_FALSE(recorder.boxes.empty()) << "the offline lookup shows a box after the load";
}

TEST_F(EventMapTest, AFailedSaveAtTheCloseAsksToRetryOrToCloseWithoutSaving) {
    test::writeFileBytes(file, "old|p|d|\r\n");
    onMainWindowCreated(window);
    ASSERT_TRUE(window.accountFileMayBeReplaced);
    window.list->setRows({{"new", "p", "d"}});
    makeReadOnly(file);
    recorder.boxes.clear();

    // Close without saving: the file stays as it was.
    recorder.answers = {MessageAnswer::Close};
    EXPECT_FALSE(onMainWindowWillBeDestroyed(window));
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(
        recorder.boxes[0].text,
        "无法保存帐号文件 " + file +
            ": 文件或磁盘是只读的。\r\n\r\n重试, 还是不保存就关闭？不保存则本次的修改都会丢失。");
    EXPECT_EQ(recorder.boxes[0].title, "保存失败");
    EXPECT_EQ(recorder.boxes[0].buttons, MessageButtons::RetryOrClose);
    EXPECT_EQ(test::readFileBytes(file), "old|p|d|\r\n");

    // Retry, once the user has made the file writable again: saved.
    recorder.boxes.clear();
    installMessageBoxHandler([&](const MessageBoxRequest& request) {
        recorder.boxes.push_back(request);
        makeWritable(file);
        return MessageAnswer::Retry;
    });
    EXPECT_TRUE(onMainWindowWillBeDestroyed(window));
    EXPECT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(test::readFileBytes(file), "new|p|d|\r\n");
    EXPECT_TRUE(unsavedAtClose.empty());
}

TEST_F(EventMapTest, AnUnattendedCloseThatCannotSaveAsksNobodyAndRecordsWhy) {
    test::writeFileBytes(file, "old|p|d|\r\n");
    onMainWindowCreated(window);
    window.list->setRows({{"new", "p", "d"}});
    makeReadOnly(file);
    recorder.boxes.clear();
    EXPECT_FALSE(onMainWindowWillBeDestroyed(window, CloseCause::Unattended));
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(unsavedAtClose,
              "无法保存帐号文件 " + file + ": 文件或磁盘是只读的, 本次的修改已丢失");
    EXPECT_EQ(test::readFileBytes(file), "old|p|d|\r\n");
}

TEST_F(EventMapTest, ClearAsksFirstAndOnlyYesClearsTheListAndDeletesTheFile) {
    test::writeFileBytes(file, "a|b|c|\r\n");
    onMainWindowCreated(window);
    recorder.boxes.clear();
    recorder.answers = {MessageAnswer::No};
    onClearChosen(window);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text,
              "确定要清空全部帐号吗？\r\n帐号文件 " + file + " 将被删除, 无法恢复。");
    EXPECT_EQ(recorder.boxes[0].title, "清空");
    EXPECT_EQ(recorder.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(recorder.boxes[0].icon, MessageIcon::Question);
    EXPECT_EQ(window.list->rowCount(), 1);
    EXPECT_TRUE(fs::exists(file));

    recorder.answers = {MessageAnswer::Yes};
    onClearChosen(window);
    EXPECT_EQ(window.list->rowCount(), 0);
    EXPECT_FALSE(fs::exists(file));
}

// A row deleted or cleared while a run holds it lets go of its claim, and the rows below move up
// in the ledger as they do in the list, so that every answer finds its account's row.
TEST_F(EventMapTest, DeleteAndClearTellTheLedgerWhichRowsWent) {
    window.list->setRows(
        {{"a", "p", "a.example"}, {"b", "p", "b.example"}, {"c", "p", "c.example"}});
    const std::vector<UpdateLedger::Claim> claims = window.ledger->claimRows(*window.list);
    ASSERT_EQ(claims.size(), 3u);
    window.list->select(0);
    onDeleteChosen(window);
    EXPECT_EQ(window.ledger->rowOf(claims[0].id), -1);
    EXPECT_EQ(window.ledger->rowOf(claims[1].id), 0);
    EXPECT_EQ(window.ledger->rowOf(claims[2].id), 1);
    onDeleteChosen(window);  // no row selected: nothing goes
    EXPECT_EQ(window.list->rowCount(), 2);
    EXPECT_EQ(window.ledger->rowOf(claims[1].id), 0);
    recorder.answers = {MessageAnswer::Yes};
    onClearChosen(window);
    EXPECT_EQ(window.ledger->rowOf(claims[1].id), -1);
    EXPECT_EQ(window.ledger->rowOf(claims[2].id), -1);
}

// The fields after an IP go with their row: cleared and typed in anew, an account has none.
TEST_F(EventMapTest, ClearTakesTheFieldsAfterTheIpWithTheRows) {
    test::writeFileBytes(file, "a|b|c|192.0.2.1|note\r\n");
    onMainWindowCreated(window);
    recorder.answers = {MessageAnswer::Yes};
    onClearChosen(window);
    ASSERT_EQ(window.list->rowCount(), 0);
    window.list->setRows({{"a", "b", "c", "192.0.2.1"}});
    EXPECT_TRUE(onMainWindowWillBeDestroyed(window));
    EXPECT_EQ(test::readFileBytes(file), "a|b|c|192.0.2.1\r\n");
}

TEST_F(EventMapTest, ClearSaysSoWhenTheFileMustStayAsItIs) {
    test::writeFileBytes(file, "a|b|c|\r\n");
    makeReadOnly(file);
    onMainWindowCreated(window);
    recorder.boxes.clear();
    recorder.answers = {MessageAnswer::Yes};
    onClearChosen(window);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text,
              "确定要清空全部帐号吗？\r\n帐号文件 " + file + " 无法修改, 保持原样。");
    EXPECT_EQ(window.list->rowCount(), 0);
    EXPECT_EQ(test::readFileBytes(file), "a|b|c|\r\n");
}

TEST_F(EventMapTest, AccountsReadFromAFileThatCannotGoAreSavedAndClearedInTheirNewPlace) {
    const std::string source = dir.file("beside-the-program.ini");
    test::writeFileBytes(source, "a|b|c|\r\n");
    makeReadOnly(source);
    window.source = source;
    window.filesNotice = "moved";
    onMainWindowCreated(window);
    ASSERT_EQ(fileBoxes().size(), 1u);
    EXPECT_EQ(fileBoxes()[0].text, "moved");
    EXPECT_EQ(window.list->rows(), (std::vector<Row>{{"a", "b", "c", "", ""}}));
    EXPECT_TRUE(window.accountFileMayBeReplaced);
    window.list->setRows({{"a", "b", "c"}, {"new", "p", "d"}});
    EXPECT_TRUE(onMainWindowWillBeDestroyed(window));
    EXPECT_EQ(test::readFileBytes(file), "a|b|c|\r\nnew|p|d|\r\n");
    EXPECT_EQ(test::readFileBytes(source), "a|b|c|\r\n");

    // Clearing leaves an empty file in the new place, which then stands for the old one.
    fs::remove(file);
    recorder.answers = {MessageAnswer::Yes};
    onClearChosen(window);
    EXPECT_EQ(window.list->rowCount(), 0);
    EXPECT_EQ(test::readFileBytes(file), "");
    EXPECT_EQ(test::readFileBytes(source), "a|b|c|\r\n");
    makeWritable(source);
}

TEST(MessageBoxSeam, WhereNoOneAnswersTheAnswerLosesNothing) {
    const MessageBoxHandler previous = installMessageBoxHandler({});
    EXPECT_EQ(askMessageBox("t", "", MessageIcon::Information, MessageButtons::Ok),
              MessageAnswer::Ok);
    EXPECT_FALSE(askYesNo("t", ""));
    EXPECT_EQ(askMessageBox("t", "", MessageIcon::Error, MessageButtons::RetryOrClose),
              MessageAnswer::Close);
    // An answer that the buttons do not offer counts as none.
    installMessageBoxHandler([](const MessageBoxRequest&) { return MessageAnswer::Yes; });
    EXPECT_EQ(askMessageBox("t", "", MessageIcon::Error, MessageButtons::RetryOrClose),
              MessageAnswer::Close);
    EXPECT_TRUE(askYesNo("t", ""));
    installMessageBoxHandler(previous);
}

}  // namespace
}  // namespace quorvel
