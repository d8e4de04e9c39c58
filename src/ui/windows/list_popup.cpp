// The list on Win32: its popup menu, opened by a right-button press, which first selects the row
// under the pointer, or from the keyboard at the selected row; its requests for texts and for the
// row that typed letters name; and the come-to-front request of a second start.
#include "ui/windows/main_window.h"

#include <commctrl.h>

#include "ui/windows/list_find.h"

namespace quorvel {

LRESULT MainWindow::handleListNotification(const NMHDR& header) {
    switch (header.code) {
        case LVN_GETDISPINFOW:
            rows_->answerDisplayRequest(
                *reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
            return 0;
        case LVN_GETINFOTIPW:
            rows_->answerInfoTipRequest(
                *reinterpret_cast<NMLVGETINFOTIPW*>(const_cast<NMHDR*>(&header)));
            return 0;
        case LVN_ODFINDITEMW:
            // Without an answer a virtual list finds nothing: the user's typing would not move
            // the selection.
            return findRequestedRow(*rows_, reinterpret_cast<const NMLVFINDITEMW&>(header));
        default:
            break;
    }
    return DefWindowProcA(window_, WM_NOTIFY, static_cast<WPARAM>(header.idFrom),
                          reinterpret_cast<LPARAM>(&header));
}

void MainWindow::openPopupMenu(POINT at) {
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < kPopupItems.size(); ++i) {
        AppendMenuA(menu, MF_STRING, kFirstPopupItemId + i, kPopupItems[i].text);
    }
    // A menu whose owner is not the foreground window stays open when the user clicks elsewhere.
    SetForegroundWindow(window_);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                       at.x + scaledToDpi(kPopupOffset, dpi_),
                       at.y + scaledToDpi(kPopupOffset, dpi_), 0, window_, nullptr));
    DestroyMenu(menu);
    if (chosen >= kFirstPopupItemId && chosen - kFirstPopupItemId < kPopupItems.size()) {
        runPopupItem(kPopupItems[chosen - kFirstPopupItemId].item);
    }
}

void MainWindow::openPopupMenuForPress(POINT inList) {
    const HWND list = control(ControlId::AccountList);
    // As the list itself does on a press: it takes the focus, and the row under the pointer, in
    // any of its columns, becomes the selected one; a press below the rows selects none.
    SetFocus(list);
    LVHITTESTINFO hit{};
    hit.pt = inList;
    const int row =
        static_cast<int>(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = 0;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    if (row >= 0 && (hit.flags & LVHT_ONITEM) != 0) {
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&state));
    }
    UpdateWindow(list);  // the user sees which row the menu is for
    POINT pointer{};
    GetCursorPos(&pointer);
    openPopupMenu(pointer);
}

void MainWindow::openPopupMenuAtSelection() {
    const HWND list = control(ControlId::AccountList);
    const int row = static_cast<int>(
        SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0)));
    // Below the first cell of the row, so that the row stays in sight; at the list's corner when
    // no row is selected.
    POINT at{0, 0};
    if (row >= 0) {
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        RECT cell{};
        cell.left = LVIR_LABEL;
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&cell));
        at = POINT{cell.left, cell.bottom};
    }
    ClientToScreen(list, &at);
    openPopupMenu(at);
}

void MainWindow::comeToFront() {
    if (IsIconic(window_)) {
        ShowWindow(window_, SW_RESTORE);
    }
    if (IsWindowVisible(window_)) {
        SetForegroundWindow(window_);
        return;
    }
    // Still starting: the box it shows is what the user has to answer first.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
            char name[16] = {};
            GetClassNameA(window, name, sizeof name);
            if (IsWindowVisible(window) && lstrcmpA(name, "#32770") == 0) {
                SetForegroundWindow(window);
                return FALSE;
            }
            return TRUE;
        },
        0);
}

}  // namespace quorvel
