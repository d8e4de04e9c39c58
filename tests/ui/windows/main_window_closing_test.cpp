// Closing the Win32 main window: Esc, the close button, the system menu and the session's end
// save the rows; Esc with a modifier does not close; a file edited by hand meanwhile is
// overwritten only when the user says so, and never at the session's end.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "support/rows_to_save.h"
#include "ui/account_file_messages.h"
#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

class EscClosesTest : public MainWindowFixture, public testing::WithParamInterface<const char*> {};

TEST_P(EscClosesTest, EscClosesTheWindowAndSavesTheRows) {
    addRows(kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(giveFocus(GetParam()));
    postKey(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_TRUE(serveUntilWindowGone());
    EXPECT_FALSE(window_->exists());
    EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
}

INSTANTIATE_TEST_SUITE_P(FocusAnywhere, EscClosesTest,
                         testing::Values("超级列表框1", "编辑框_用户名", "编辑框_密码",
                                         "编辑框_域名", "编辑框_IP", "按钮1", "按钮2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return "FocusOnControl" + std::to_string(info.index);
                         });

struct HeldEsc {
    const char* name;
    UINT message;  // as the keyboard sends Esc with these keys held
    std::vector<int> held;
};

void PrintTo(const HeldEsc& held, std::ostream* out) {
    *out << held.name;
}

class EscWithModifierTest : public MainWindowFixture,
                            public testing::WithParamInterface<HeldEsc> {};

TEST_P(EscWithModifierTest, DoesNotClose) {
    addRows(kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(giveFocus("编辑框_用户名"));
    setKeysHeld(GetParam().held);
    postKey(GetParam().message, VK_ESCAPE);
    ASSERT_TRUE(test::servePosted(window_.get()));
    EXPECT_TRUE(window_->exists());
    EXPECT_TRUE(IsWindowVisible(main_));
    EXPECT_FALSE(accountFileExists());
    // Plain Esc at the same place still closes it.
    setKeysHeld({});
    postKey(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(serveUntilWindowGone());
    EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
}

INSTANTIATE_TEST_SUITE_P(Modifiers, EscWithModifierTest,
                         testing::Values(HeldEsc{"Shift", WM_KEYDOWN, {VK_SHIFT, VK_LSHIFT}},
                                         HeldEsc{"Ctrl", WM_KEYDOWN, {VK_CONTROL, VK_LCONTROL}},
                                         HeldEsc{"Alt", WM_SYSKEYDOWN, {VK_MENU, VK_LMENU}},
                                         HeldEsc{"ShiftCtrl", WM_KEYDOWN, {VK_SHIFT, VK_CONTROL}}),
                         [](const testing::TestParamInfo<HeldEsc>& info) {
                             return std::string(info.param.name);
                         });

struct CloseRequest {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool closes;
};

void PrintTo(const CloseRequest& request, std::ostream* out) {
    *out << request.name;
}

class CloseRequestTest : public MainWindowFixture,
                         public testing::WithParamInterface<CloseRequest> {};

// The close button, the system menu and Alt+F4 all come as SC_CLOSE; a session that ends closes
// the window too, so the accounts are saved.
TEST_P(CloseRequestTest, ClosesAndSavesOrLeavesAllAsItWas) {
    addRows(kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(show());
    SendMessageA(main_, GetParam().message, GetParam().wParam, 0);
    if (GetParam().closes) {
        EXPECT_FALSE(IsWindow(main_));
        EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
    } else {
        EXPECT_TRUE(IsWindowVisible(main_));
        EXPECT_FALSE(accountFileExists());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CloseRequestTest,
    testing::Values(CloseRequest{"CloseCommand", WM_SYSCOMMAND, SC_CLOSE, true},
                    CloseRequest{"CloseMessage", WM_CLOSE, 0, true},
                    CloseRequest{"SessionEnds", WM_ENDSESSION, TRUE, true},
                    CloseRequest{"SessionGoesOn", WM_ENDSESSION, FALSE, false}),
    [](const testing::TestParamInfo<CloseRequest>& info) { return std::string(info.param.name); });

// The will-be-destroyed event runs while the controls exist, and a worker that holds the list
// meets an empty one afterwards.
TEST_F(MainWindowTest, ClosingDetachesTheListAfterSaving) {
    addRows(kRowsToSave);
    std::shared_ptr<AccountList> held = window_->accountList();
    SendMessageA(main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
    EXPECT_EQ(held->rowCount(), 0);
    EXPECT_EQ(held->insertRow("x"), -1);
}

struct HandEdit {
    const char* name;
    UINT message;  // what closes the window
    WPARAM wParam;
    MessageAnswer answer;  // to the question about the changed file
    bool asked;
    bool overwritten;
};

void PrintTo(const HandEdit& edit, std::ostream* out) {
    *out << edit.name;
}

class HandEditTest : public MainWindowFixture, public testing::WithParamInterface<HandEdit> {
  protected:
    void TearDown() override {
        unsavedAtClose.clear();
        MainWindowFixture::TearDown();
    }
};

TEST_P(HandEditTest, TheCloseOverwritesAFileEditedByHandOnlyWhenTheUserSaysSo) {
    const HandEdit& edit = GetParam();
    writeFileBytes(accountFile(), "u|p|a.example.org|\r\n");
    window_->runCreatedEvent();
    addRows({{"neu", "", "", "", ""}});
    const std::string byHand = "u|p|a.example.org|\r\nhand|ph|h.example.org|\r\n";
    writeFileBytes(accountFile(), byHand);
    boxes_.boxes.clear();
    boxes_.answers = {edit.answer};
    SendMessageA(main_, edit.message, edit.wParam, 0);
    EXPECT_FALSE(IsWindow(main_));
    if (edit.asked) {
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, changedFileQuestion(accountFile()));
        EXPECT_EQ(boxes_.boxes[0].buttons, MessageButtons::YesNo);
        EXPECT_TRUE(unsavedAtClose.empty());
    } else {
        EXPECT_TRUE(boxes_.boxes.empty());
        EXPECT_EQ(unsavedAtClose, changedFileLine(accountFile()));
    }
    EXPECT_EQ(readFileBytes(accountFile()),
              edit.overwritten ? "u|p|a.example.org|\r\nneu|||\r\n" : byHand);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, HandEditTest,
    testing::Values(HandEdit{"UserKeepsTheFile", WM_CLOSE, 0, MessageAnswer::No, true, false},
                    HandEdit{"UserOverwritesIt", WM_CLOSE, 0, MessageAnswer::Yes, true, true},
                    HandEdit{"TheSessionsEndKeepsIt", WM_ENDSESSION, TRUE, MessageAnswer::Yes,
                             false, false}),
    [](const testing::TestParamInfo<HandEdit>& info) { return std::string(info.param.name); });

// Destroying the window ends the loop only once the loop has been entered.
TEST_F(MainWindowTest, DestructionPostsTheQuitRequestOnlyOnceAsked) {
    MSG quit;
    DestroyWindow(main_);
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    MainWindow second(dir_.file("second.ini"), test::refusedEndpoints(offline_));
    ASSERT_TRUE(second.create());
    second.quitWhenDestroyed();
    DestroyWindow(second.handle());
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

}  // namespace
}  // namespace quorvel::test
