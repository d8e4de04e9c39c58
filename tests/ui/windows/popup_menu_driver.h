// Works the list's popup menu as a user does: a helper thread finds the menu that the UI thread
// opened, notes what it shows, and chooses with the keyboard while the UI thread serves its loop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/cells.h"
#include "ui/windows/main_window.h"
#include "ui/windows/win32_test_support.h"

namespace quorvel::test {

// The rows that the popup menu's tests start from.
inline const Cells kRow0{"甲", "1", "a", "", ""};
inline const Cells kRow1{"乙", "2", "b", "", ""};
inline const Cells kRow2{"丙", "3", "c", "", ""};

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

inline void notePopupItems(HWND menu, PopupSeen& seen) {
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
            ++seen.separators;
        } else {
            seen.items.emplace_back(text);
        }
        if (item.fState & MFS_DISABLED) {
            ++seen.disabled;
        }
    }
}

inline void chooseInMenu(HWND menu, MenuAction action) {
    const auto key = [menu](WPARAM code) {
        PostMessageA(menu, WM_KEYDOWN, code, kKeyRepeatOnce);
        PostMessageA(menu, WM_KEYUP, code, kKeyUpParam);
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
}

// Posts what opens the menu (`open`), works the menu, then, once the menu has gone, posts what
// ends the gesture (`finish`: the button's or the key's release). Returns what the menu showed.
inline PopupSeen workPopupMenu(MainWindow& window, const std::function<void()>& open,
                               MenuAction action, std::function<void()> finish) {
    auto seen = std::make_shared<PopupSeen>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<AccountList> accounts = window.accountList();
    const DWORD uiThread = GetCurrentThreadId();
    std::thread helper([=] {
        const HWND menu = waitForThreadWindow(uiThread, kMenuWindowClass);
        if (menu != nullptr) {
            seen->opened = true;
            GetWindowRect(menu, &seen->rect);
            seen->owner = GetWindow(menu, GW_OWNER);
            notePopupItems(menu, *seen);
            // Served by the menu's own loop.
            seen->selectedWhileOpen = accounts->selectedRow();
            chooseInMenu(menu, action);
            waitWithoutMessages([menu] { return !IsWindowVisible(menu); });
        }
        finish();
        done->store(true);
    });
    open();
    const bool finished = serveUntil([&] { return done->load(); }, &window);
    if (finished) {
        helper.join();
        servePosted(&window);
    } else {
        helper.detach();
    }
    return *seen;
}

}  // namespace quorvel::test
