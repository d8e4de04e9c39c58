// The Win32 main window's popup menu on the list, opened by a right-button press: the row under
// the pointer selected first, where the menu opens, its items, and the command each runs.
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ui/account_file_messages.h"
#include "ui/windows/main_window_fixture.h"
#include "ui/windows/popup_menu_driver.h"

namespace quorvel::test {
namespace {

// A right-button press on the list at a point of its client area, the pointer there; the button
// is released once the menu has gone.
PopupSeen rightPressOnList(MainWindow& window, POINT at, MenuAction action) {
    // The list is found through the window's own control lookup.
    const HWND list = window.control(ControlId::AccountList);
    POINT onScreen = at;
    // The pointer is moved to the press point on the screen, where a real right press would have
    // it.
    ClientToScreen(list, &onScreen);
    SetCursorPos(onScreen.x, onScreen.y);
    // The first callback posts the press at the client point. The second posts the matching
    // release with no button held.
    return workPopupMenu(
        window, [&] { PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, pointParam(at)); }, action,
        [list, at] { PostMessageA(list, WM_RBUTTONUP, 0, pointParam(at)); });
}

// One right-press scenario: the rows, the user's selection beforehand, the row pressed, the menu
// action, and the expected list, file and selection afterwards.
struct PopupCase {
    const char* name;
    std::vector<Cells> rows;
    int userSelects;  // -1: no row selected before the press
    // The row index under the pointer, or -1 for a press below the rows at (40, 300).
    int pressedRow;   // -1: below the rows
    MenuAction action;
    MessageAnswer clearAnswer;  // to the question that "清空" asks
    std::vector<Cells> rowsAfter;
    // Whether the account file still exists afterwards.
    bool fileKept;
    // The row selected afterwards, or -1 for none.
    int selectedAfter;
};

// Lets GoogleTest print a case by its name.
void PrintTo(const PopupCase& popup, std::ostream* out) {
    *out << popup.name;
}

class PopupMenuTest : public MainWindowFixture, public testing::WithParamInterface<PopupCase> {};

TEST_P(PopupMenuTest, SelectsThePressedRowOpensBelowRightOfThePointerAndRunsTheCommand) {
    const PopupCase& popup = GetParam();
    // A one-line account file exists before each case, so a Clear answered Yes can be seen
    // removing it.
    writeFileBytes(accountFile(), "甲|1|a|\r\n");
    addRows(popup.rows);
    ASSERT_NO_FATAL_FAILURE(show());
    if (popup.userSelects >= 0) {
        ASSERT_TRUE(test::clickRow(*window_, list(), popup.userSelects));
    }
    // The selection must be set up as the case says before the press, with -1 meaning none.
    ASSERT_EQ(test::listSelectedRow(list()), popup.userSelects);
    // The one answer given to the question a Clear asks. Cases that do not choose Clear ask
    // nothing.
    boxes_.answers = {popup.clearAnswer};
    const POINT at =
        popup.pressedRow >= 0 ? test::rowCentre(list(), popup.pressedRow) : POINT{40, 300};
    POINT pointer = at;
    // The pointer's screen position is where the menu must open, three pixels right and three
    // down.
    ClientToScreen(list(), &pointer);
    const PopupSeen seen = rightPressOnList(*window_, at, popup.action);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.rect.left, pointer.x + 3);
    EXPECT_EQ(seen.rect.top, pointer.y + 3);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"删除", "清空"}));
    EXPECT_EQ(seen.separators, 0);
    EXPECT_EQ(seen.disabled, 0);
    // The pressed row, not the one the user chose, is selected while the menu is open. A press
    // below the rows gives -1.
    EXPECT_EQ(seen.selectedWhileOpen, popup.pressedRow) << "the menu is for the row under it";
    EXPECT_EQ(test::listRows(list()), popup.rowsAfter);
    EXPECT_EQ(accountFileExists(), popup.fileKept);
    EXPECT_EQ(test::listSelectedRow(list()), popup.selectedAfter);
    EXPECT_EQ(GetFocus(), list()) << "the list took the focus on the press";
    EXPECT_TRUE(IsWindowVisible(main_)) << "Esc in the menu closes only the menu";
    // Only Clear asks a question: a Yes/No box whose text is clearQuestion for the account file.
    const bool asked = popup.action == MenuAction::ChooseClear;
    ASSERT_EQ(boxes_.boxes.size(), asked ? 1u : 0u);
    if (asked) {
        EXPECT_EQ(boxes_.boxes[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(boxes_.boxes[0].text, clearQuestion(accountFile(), true));
    }
}

constexpr MessageAnswer kNo = MessageAnswer::No;
constexpr MessageAnswer kYes = MessageAnswer::Yes;

// In DeleteRemovesThePressedRowNotTheSelectedOne, row 0 is selected and row 2 pressed, so Delete
// leaves kRow0 and kRow1 with no selection. In ClearAnsweredNoChangesNothing, the press on row 0
// leaves it selected, with both rows and the file kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupMenuTest,
    testing::Values(
        PopupCase{"EmptyListDismissed", {}, -1, -1, MenuAction::Dismiss, kNo, {}, true, -1},
        PopupCase{"DismissedChangesNothing",
                  {kRow0, kRow1},
                  0,
                  0,
                  MenuAction::Dismiss,
                  kNo,
                  {kRow0, kRow1},
                  true,
                  0},
        PopupCase{"PressOnAnotherRowSelectsItBeforeTheMenu",
                  {kRow0, kRow1, kRow2},
                  0,
                  1,
                  MenuAction::Dismiss,
                  kNo,
                  {kRow0, kRow1, kRow2},
                  true,
                  1},
        PopupCase{"DeleteRemovesThePressedRowNotTheSelectedOne",
                  {kRow0, kRow1, kRow2},
                  0,
                  2,
                  MenuAction::ChooseDelete,
                  kNo,
                  {kRow0, kRow1},
                  true,
                  -1},
        PopupCase{"DeleteOnThePressedSelectedRow",
                  {kRow0, kRow1, kRow2},
                  1,
                  1,
                  MenuAction::ChooseDelete,
                  kNo,
                  {kRow0, kRow2},
                  true,
                  -1},
        PopupCase{"PressBelowTheRowsClearsTheSelectionAndDeleteRemovesNothing",
                  {kRow0, kRow1},
                  1,
                  -1,
                  MenuAction::ChooseDelete,
                  kNo,
                  {kRow0, kRow1},
                  true,
                  -1},
        PopupCase{"ClearAnsweredYesEmptiesTheListAndDeletesTheFile",
                  {kRow0, kRow1},
                  1,
                  -1,
                  MenuAction::ChooseClear,
                  kYes,
                  {},
                  false,
                  -1},
        PopupCase{"ClearAnsweredNoChangesNothing",
                  {kRow0, kRow1},
                  1,
                  0,
                  MenuAction::ChooseClear,
                  kNo,
                  {kRow0, kRow1},
                  true,
                  0},
        PopupCase{"ClearOnAnEmptyListAnsweredYesDeletesTheFile",
                  {},
                  -1,
                  -1,
                  MenuAction::ChooseClear,
                  kYes,
                  {},
                  false,
                  -1}),
    [](const testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
