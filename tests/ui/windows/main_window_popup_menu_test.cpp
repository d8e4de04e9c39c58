// The Win32 main window's popup menu on the list: where it opens, its items, and the command each
// runs.
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

enum class MenuAction { Dismiss, ChooseDelete, ChooseClear };

struct PopupSeen {
    bool opened = false;
    RECT rect{};
    std::vector<std::string> items;
    int separators = 0;
    int disabled = 0;
    HWND owner = nullptr;
    int selectedWhileOpen = -2;  // the list's selection while the menu is open
};

// A right-button press on the list at a point of its client area, the pointer there. A helper
// thread finds the menu (the UI thread sits in its loop meanwhile), notes what it shows, works it
// with the keyboard, and once the menu has gone releases the button, which ends the list's own
// handling of the press.
PopupSeen rightPressOnList(MainWindow& window, POINT at, MenuAction action) {
    const HWND list = window.control(ControlId::AccountList);
    POINT onScreen = at;
    ClientToScreen(list, &onScreen);
    SetCursorPos(onScreen.x, onScreen.y);
    auto seen = std::make_shared<PopupSeen>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<AccountList> accounts = window.accountList();
    const DWORD uiThread = GetCurrentThreadId();
    std::thread helper([=] {
        const HWND menu = test::waitForThreadWindow(uiThread, test::kMenuWindowClass);
        if (menu != nullptr) {
            seen->opened = true;
            GetWindowRect(menu, &seen->rect);
            seen->owner = GetWindow(menu, GW_OWNER);
            const auto items = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(items); ++i) {
                char text[64] = {};
                MENUITEMINFOA item{};
                item.cbSize = sizeof item;
                item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
                item.dwTypeData = text;
                item.cch = sizeof text;
                GetMenuItemInfoA(items, static_cast<UINT>(i), TRUE, &item);
                if (item.fType & MFT_SEPARATOR) {
                    ++seen->separators;
                } else {
                    seen->items.emplace_back(text);
                }
                if (item.fState & MFS_DISABLED) {
                    ++seen->disabled;
                }
            }
            // Served by the menu's own loop.
            seen->selectedWhileOpen = accounts->selectedRow();
            const auto key = [menu](WPARAM code) {
                PostMessageA(menu, WM_KEYDOWN, code, test::kKeyRepeatOnce);
                PostMessageA(menu, WM_KEYUP, code, test::kKeyUpParam);
            };
            switch (action) {
                case MenuAction::Dismiss:
                    key(VK_ESCAPE);
                    break;
                case MenuAction::ChooseDelete:
                    key(VK_DOWN);
                    key(VK_RETURN);
                    break;
                case MenuAction::ChooseClear:
                    key(VK_DOWN);
                    key(VK_DOWN);
                    key(VK_RETURN);
                    break;
            }
            test::waitWithoutMessages([menu] { return !IsWindowVisible(menu); });
        }
        PostMessageA(list, WM_RBUTTONUP, 0, test::pointParam(at));
        done->store(true);
    });
    PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, test::pointParam(at));
    const bool finished = test::serveUntil([&] { return done->load(); }, &window);
    if (finished) {
        helper.join();
        test::servePosted(&window);
    } else {
        helper.detach();
    }
    return *seen;
}

struct PopupCase {
    const char* name;
    std::vector<Cells> rows;
    int userSelects;  // -1: no row selected before the press
    int pressedRow;   // -1: below the rows
    MenuAction action;
    std::vector<Cells> rowsAfter;
    bool fileKept;
    int selectedAfter;  // the list handled the press once the menu had gone
};

void PrintTo(const PopupCase& popup, std::ostream* out) {
    *out << popup.name;
}

const Cells kRow0{"甲", "1", "a", "", ""};
const Cells kRow1{"乙", "2", "b", "", ""};
const Cells kRow2{"丙", "3", "c", "", ""};

class PopupMenuTest : public MainWindowFixture, public testing::WithParamInterface<PopupCase> {};

TEST_P(PopupMenuTest, OpensBelowRightOfThePointerAndRunsTheChosenCommand) {
    const PopupCase& popup = GetParam();
    writeFileBytes(accountFile(), "甲|1|a|\r\n");
    addRows(popup.rows);
    ASSERT_NO_FATAL_FAILURE(show());
    if (popup.userSelects >= 0) {
        ASSERT_TRUE(test::clickRow(*window_, list(), popup.userSelects));
    }
    ASSERT_EQ(test::listSelectedRow(list()), popup.userSelects);
    const POINT at =
        popup.pressedRow >= 0 ? test::rowCentre(list(), popup.pressedRow) : POINT{40, 300};
    POINT pointer = at;
    ClientToScreen(list(), &pointer);
    const PopupSeen seen = rightPressOnList(*window_, at, popup.action);
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.rect.left, pointer.x + 3);
    EXPECT_EQ(seen.rect.top, pointer.y + 3);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"删除", "清空"}));
    EXPECT_EQ(seen.separators, 0);
    EXPECT_EQ(seen.disabled, 0);
    EXPECT_EQ(seen.selectedWhileOpen, popup.userSelects) << "the press reached the list early";
    EXPECT_EQ(test::listRows(list()), popup.rowsAfter);
    EXPECT_EQ(accountFileExists(), popup.fileKept);
    EXPECT_EQ(test::listSelectedRow(list()), popup.selectedAfter);
    EXPECT_EQ(GetFocus(), list()) << "the list took the focus on the press";
    EXPECT_TRUE(IsWindowVisible(main_)) << "Esc in the menu closes only the menu";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupMenuTest,
    testing::Values(PopupCase{"EmptyListDismissed", {}, -1, -1, MenuAction::Dismiss, {}, true, -1},
                    PopupCase{"DismissedChangesNothing",
                              {kRow0, kRow1},
                              0,
                              0,
                              MenuAction::Dismiss,
                              {kRow0, kRow1},
                              true,
                              0},
                    PopupCase{"PressOnAnUnselectedRowSelectsItAfterTheMenu",
                              {kRow0, kRow1, kRow2},
                              -1,
                              1,
                              MenuAction::Dismiss,
                              {kRow0, kRow1, kRow2},
                              true,
                              1},
                    PopupCase{"DeleteRemovesTheSelectedRow",
                              {kRow0, kRow1, kRow2},
                              1,
                              1,
                              MenuAction::ChooseDelete,
                              {kRow0, kRow2},
                              true,
                              1},
                    PopupCase{"DeleteWithoutSelectionRemovesNothing",
                              {kRow0, kRow1},
                              -1,
                              -1,
                              MenuAction::ChooseDelete,
                              {kRow0, kRow1},
                              true,
                              -1},
                    PopupCase{"ClearEmptiesTheListAndDeletesTheFile",
                              {kRow0, kRow1},
                              1,
                              -1,
                              MenuAction::ChooseClear,
                              {},
                              false,
                              -1},
                    PopupCase{"ClearOnAnEmptyListDeletesTheFile",
                              {},
                              -1,
                              -1,
                              MenuAction::ChooseClear,
                              {},
                              false,
                              -1}),
    [](const testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
