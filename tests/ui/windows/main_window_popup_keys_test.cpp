// The list's popup menu from the keyboard: the Menu key, Shift+F10 and a context-menu request
// without a point open it for the selected row, placed at that row.
#include <ostream>
#include <string>
#include <vector>

#include "ui/windows/main_window_fixture.h"
#include "ui/windows/popup_menu_driver.h"

namespace quorvel::test {
namespace {

// One way to open the list's popup menu from the keyboard, with the selection beforehand and what
// the list holds afterwards.
struct KeyCase {
    const char* name;
    UINT press;  // the message that opens the menu
    // The virtual key sent with the press and the release. It is unused for WM_CONTEXTMENU.
    WPARAM key;
    bool shiftHeld;
    UINT release;  // 0: nothing is released
    int selected;  // -1: no row selected
    // What the driver does in the open menu.
    MenuAction action;
    // The rows expected after the menu has done its work.
    std::vector<Cells> rowsAfter;
};

// Lets GoogleTest print a case by its name instead of its bytes.
void PrintTo(const KeyCase& keyCase, std::ostream* out) {
    *out << keyCase.name;
}

class PopupKeysTest : public MainWindowFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(PopupKeysTest, OpensTheMenuForTheSelectedRowAtThatRow) {
    const KeyCase& keyCase = GetParam();
    // Three known rows, so rowsAfter can name what a delete leaves.
    addRows({kRow0, kRow1, kRow2});
    ASSERT_NO_FATAL_FAILURE(show());
    if (keyCase.selected >= 0) {
        ASSERT_TRUE(test::clickRow(*window_, list(), keyCase.selected));
    }
    ASSERT_NO_FATAL_FAILURE(giveFocus("超级列表框1"));
    // The list must have the focus and exactly the case's selection before the key, with -1
    // meaning none.
    ASSERT_EQ(test::listSelectedRow(list()), keyCase.selected);
    // Below right of the row's first cell, or of the list's corner without a selection.
    POINT expected{0, 0};
    if (keyCase.selected >= 0) {
        RECT cell{};
        // LVIR_LABEL in left asks LVM_GETITEMRECT for the label cell of that row.
        cell.left = LVIR_LABEL;
        SendMessageA(list(), LVM_GETITEMRECT, static_cast<WPARAM>(keyCase.selected),
                     reinterpret_cast<LPARAM>(&cell));
        // The anchor is the bottom-left of the row's first cell, in list client coordinates.
        // Without a selection it stays at (0, 0), the list's client corner.
        expected = POINT{cell.left, cell.bottom};
    }
    ClientToScreen(list(), &expected);
    // VK_SHIFT is held only for the Shift+F10 cases.
    setKeysHeld(keyCase.shiftHeld ? std::vector<int>{VK_SHIFT} : std::vector<int>{});
    const HWND target = list();
    const PopupSeen seen = workPopupMenu(
        *window_,
        [&] {
            // A context-menu request is posted to the main window with lParam -1, meaning no
            // point, and the list's handle in wParam. A key goes to the list with its key code and
            // kKeyRepeatOnce.
            const LPARAM where = keyCase.press == WM_CONTEXTMENU ? -1 : kKeyRepeatOnce;
            const WPARAM what =
                keyCase.press == WM_CONTEXTMENU ? reinterpret_cast<WPARAM>(target) : keyCase.key;
            PostMessageA(keyCase.press == WM_CONTEXTMENU ? main_ : target, keyCase.press, what,
                         where);
        },
        keyCase.action,
        [&keyCase, target] {
            // The release is 0 only for the context-menu request, which posts no key-up.
            if (keyCase.release != 0) {
                PostMessageA(target, keyCase.release, keyCase.key, kKeyUpParam);
            }
        });
    setKeysHeld({});
    ASSERT_TRUE(seen.opened);
    // The menu must open three pixels right of and below the anchor.
    EXPECT_EQ(seen.rect.left, expected.x + 3);
    EXPECT_EQ(seen.rect.top, expected.y + 3);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"删除", "清空"}));
    // While the menu was open, the selected row was still the case's row.
    EXPECT_EQ(seen.selectedWhileOpen, keyCase.selected);
    EXPECT_EQ(test::listRows(list()), keyCase.rowsAfter);
    // After the key-up no menu window remains on this thread, so the release did not open the menu
    // again.
    EXPECT_TRUE(test::threadWindows(GetCurrentThreadId(), kMenuWindowClass).empty())
        << "the release opened no second menu";
}

// Five cases. The Menu key and Shift+F10 delete rows 1 and 2. Shift+F10 sent as a plain key-down
// is dismissed. A context-menu request without a point deletes row 1. The Menu key with no
// selection chooses Delete and leaves all three rows.
INSTANTIATE_TEST_SUITE_P(Keys, PopupKeysTest,
                         testing::Values(KeyCase{"MenuKeyDeletesTheSelectedRow",
                                                 WM_KEYDOWN,
                                                 VK_APPS,
                                                 false,
                                                 WM_KEYUP,
                                                 1,
                                                 MenuAction::ChooseDelete,
                                                 {kRow0, kRow2}},
                                         KeyCase{"ShiftF10DeletesTheSelectedRow",
                                                 WM_SYSKEYDOWN,
                                                 VK_F10,
                                                 true,
                                                 WM_SYSKEYUP,
                                                 2,
                                                 MenuAction::ChooseDelete,
                                                 {kRow0, kRow1}},
                                         KeyCase{"ShiftF10AsAKeyDownToo",
                                                 WM_KEYDOWN,
                                                 VK_F10,
                                                 true,
                                                 WM_KEYUP,
                                                 0,
                                                 MenuAction::Dismiss,
                                                 {kRow0, kRow1, kRow2}},
                                         KeyCase{"ContextMenuRequestWithoutAPoint",
                                                 WM_CONTEXTMENU,
                                                 0,
                                                 false,
                                                 0,
                                                 1,
                                                 MenuAction::ChooseDelete,
                                                 {kRow0, kRow2}},
                                         KeyCase{"MenuKeyWithoutSelectionDeletesNothing",
                                                 WM_KEYDOWN,
                                                 VK_APPS,
                                                 false,
                                                 WM_KEYUP,
                                                 -1,
                                                 MenuAction::ChooseDelete,
                                                 {kRow0, kRow1, kRow2}}),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             // Each case's name becomes its test name, so names must be unique.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvel::test
