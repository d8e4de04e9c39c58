// The close of the whole program when its save fails: the user is asked to retry or to close
// without saving; the session's end cannot ask, so the reason goes to standard error and the exit
// code says so. The save is made to fail as users meet it: another program holds the file, or the
// folder's file system became read-only while the window was open. And the close after a hand
// edit of the file: asked the same way, and kept at the session's end.
#include <functional>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/windows/account_lines.h"
#include "app/windows/host_folder.h"
#include "platform/message_box.h"
#include "support/windows/internet_through_proxy.h"
#include "ui/account_file_messages.h"

namespace quorvel::test {
namespace {

// What keeps the save from succeeding while it lasts.
class SaveBlocker {
  public:
    virtual ~SaveBlocker() = default;
    // Empty when it is in place, else why it could not be.
    virtual std::string block(const Installation& installation) = 0;
    virtual void unblock() = 0;
};

// Another program holds the file open and shares it with nobody.
class HeldOpen final : public SaveBlocker {
  public:
    ~HeldOpen() override { unblock(); }
    std::string block(const Installation& installation) override {
        handle_ = ::CreateFileA(installation.accountFile().c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle_ == INVALID_HANDLE_VALUE ? "the file could not be opened" : "";
    }
    void unblock() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        }
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A read-only bind mount of the folder over itself: read-only even for root, who may make it.
class ReadOnlyMount final : public SaveBlocker {
  public:
    std::string block(const Installation& installation) override {
        return mount_.mount(installation.folder());
    }
    void unblock() override { mount_.unmount(); }

  private:
    ReadOnlyFolder mount_;
};

struct CloseCase {
    const char* name;
    std::function<std::unique_ptr<SaveBlocker>()> blocker;
    WriteFailure failure;  // the reason the box gives
    char answer;           // the key that answers the box: 'r' once the save can succeed, or 'c'
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedSaveAtCloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(FailedSaveAtCloseTest, AsksToRetryOrToCloseWithoutSaving) {
    const CloseCase& c = GetParam();
    Installation installation;
    writeFileBytes(installation.accountFile(), kFile);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(findControl(main, "超级列表框1")) == 1 + 1; }));
    const std::unique_ptr<SaveBlocker> blocker = c.blocker();
    const std::string whyNot = blocker->block(installation);
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    pressEsc(main);
    const HWND box = program.shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), saveFailedMessage(installation.accountFile(), c.failure));
    EXPECT_EQ(windowText(::GetDlgItem(box, IDYES)), kRetryButton);
    EXPECT_EQ(windowText(::GetDlgItem(box, IDNO)), kCloseButton);
    if (c.answer == 'r') {
        blocker->unblock();
    }
    pressKey(program.focus(), static_cast<WPARAM>(c.answer - 'a' + 'A'), c.answer);
    EXPECT_EQ(program.exitCode(), 0u);
    blocker->unblock();
    EXPECT_EQ(readFileBytes(installation.accountFile()), c.answer == 'r' ? kFile + kAdded : kFile);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedSaveAtCloseTest,
    testing::Values(CloseCase{"HeldOpenRetried", [] { return std::make_unique<HeldOpen>(); },
                              WriteFailure::Other, 'r'},
                    CloseCase{"HeldOpenClosedWithoutSaving",
                              [] { return std::make_unique<HeldOpen>(); }, WriteFailure::Other,
                              'c'},
                    // Wine: a file system mounted read-only refuses the write as a denied access.
                    CloseCase{"ReadOnlyMountRetried",
                              [] { return std::make_unique<ReadOnlyMount>(); },
                              WriteFailure::NoPermission, 'r'},
                    CloseCase{"ReadOnlyMountClosedWithoutSaving",
                              [] { return std::make_unique<ReadOnlyMount>(); },
                              WriteFailure::NoPermission, 'c'}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(ClosingProcess, TheSessionsEndCannotAskSoItWritesWhyToStandardErrorAndEndsWithOne) {
    Installation installation;
    writeFileBytes(installation.accountFile(), kFile);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    const std::string errors = installation.folder() + "\\stderr.txt";
    Program program(installation, internet.hostPort(), errors);
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    HeldOpen holder;
    ASSERT_EQ(holder.block(installation), "");
    ::PostMessageA(main, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(program.exitCode(), static_cast<DWORD>(kExitNotSaved));
    holder.unblock();
    EXPECT_EQ(readFileBytes(errors),
              saveFailedLine(installation.accountFile(), WriteFailure::Other) + "\r\n");
    EXPECT_EQ(readFileBytes(installation.accountFile()), kFile);
}

struct HandEditCase {
    const char* name;
    WPARAM key;  // the key that answers the question; 0: the session ends instead
    wchar_t character;
    bool overwritten;
};

void PrintTo(const HandEditCase& c, std::ostream* out) {
    *out << c.name;
}

class HandEditAtCloseTest : public testing::TestWithParam<HandEditCase> {};

TEST_P(HandEditAtCloseTest, AsksBeforeOverwritingAndKeepsTheFileUnlessTold) {
    const HandEditCase& c = GetParam();
    Installation installation;
    writeFileBytes(installation.accountFile(), kFile);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    const std::string errors = installation.folder() + "\\stderr.txt";
    Program program(installation, internet.hostPort(), errors);
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(findControl(main, "超级列表框1")) == 1 + 1; }));
    const std::string byHand = kFile + "hand|ph|hand.example.net|\r\n";
    writeFileBytes(installation.accountFile(), byHand);
    if (c.key == 0) {
        ::PostMessageA(main, WM_ENDSESSION, TRUE, 0);
        EXPECT_EQ(program.exitCode(), static_cast<DWORD>(kExitNotSaved));
        EXPECT_EQ(readFileBytes(errors), changedFileLine(installation.accountFile()) + "\r\n");
    } else {
        pressEsc(main);
        const HWND box = program.shownMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), changedFileQuestion(installation.accountFile()));
        EXPECT_EQ(windowText(::GetDlgItem(box, IDYES)), kYesButton);
        EXPECT_EQ(windowText(::GetDlgItem(box, IDNO)), kNoButton);
        pressKey(program.focus(), c.key, c.character);
        EXPECT_EQ(program.exitCode(), 0u);
        EXPECT_EQ(readFileBytes(errors), "");
    }
    EXPECT_EQ(readFileBytes(installation.accountFile()), c.overwritten ? kFile + kAdded : byHand);
}

INSTANTIATE_TEST_SUITE_P(Answers, HandEditAtCloseTest,
                         testing::Values(HandEditCase{"NoKeepsTheFile", 'N', L'n', false},
                                         HandEditCase{"EnterKeepsTheFile", VK_RETURN, 0, false},
                                         HandEditCase{"YesOverwritesIt", 'Y', L'y', true},
                                         HandEditCase{"TheSessionsEndKeepsIt", 0, 0, false}),
                         [](const testing::TestParamInfo<HandEditCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvel::test
