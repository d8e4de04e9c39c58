// The rows held in a vector on the UI thread; the virtual list view learns only their count, and
// its selection is the user's.
#include "platform/windows/list_view_account_list.h"

#include <algorithm>
#include <string>

#include "platform/windows/wide_text.h"

namespace quorvel {

namespace {

// The same id installs serveCall in the constructor and removes it in detach; the two calls must
// name the same pair of procedure and id.
constexpr UINT_PTR kServeSubclass = 1;
// The count changes without scrolling the list or redrawing the rows that are already shown.
constexpr LPARAM kQuietCount = LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL;

// lParam: the std::function to run on the UI thread.
UINT serveMessage() {
    // Registered once per process and kept in a static. The same string always yields the same
    // number, and 0 means the registration failed.
    static const UINT message = RegisterWindowMessageA("Quorvel.AccountList.Serve");
    return message;
}

}  // namespace

// The thread that builds the list is taken as the UI thread, so construction must happen on the
// thread that owns the list view.
ListViewAccountList::ListViewAccountList(HWND listView)
    : listView_(listView), uiThread_(GetCurrentThreadId()) {
    if (listView != nullptr) {
        SetWindowSubclass(listView, serveCall, kServeSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
}

LRESULT CALLBACK ListViewAccountList::serveCall(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The check against 0 keeps a failed registration from treating every WM_NULL as a call whose
    // lParam points to work.
    if (message == serveMessage() && message != 0) {
        (*reinterpret_cast<const std::function<void(HWND)>*>(lParam))(window);
        // A reply of 1 is how onUiThread tells that the work ran; a control without this subclass
        // answers the message through its default handling instead.
        return 1;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

bool ListViewAccountList::onUiThread(const std::function<void(HWND)>& work) const {
    const HWND listView = listView_.load(std::memory_order_acquire);
    if (listView == nullptr) {
        return false;
    }
    // On the UI thread the work runs directly, so a call made from inside runAlone's work carries
    // itself out at once instead of sending a message to its own window.
    if (GetCurrentThreadId() == uiThread_) {
        work(listView);
        return true;
    }
    // SendMessageW blocks the worker until the UI thread has run the work, so the locals that the
    // callers' lambdas capture by reference stay alive throughout.
    const LRESULT served =
        SendMessageW(listView, serveMessage(), 0, reinterpret_cast<LPARAM>(&work));
    // The window detaches the list before its control goes, so a control destroyed during the call
    // shows here.
    return served == 1 && listView_.load(std::memory_order_acquire) != nullptr;
}

bool ListViewAccountList::holds(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size();
}

int ListViewAccountList::insertRow(const Text& firstCell) {
    // Stays -1 when the list is detached or the control refuses the new count.
    int index = -1;
    onUiThread([&](HWND listView) {
        rows_.push_back(Cells{firstCell});
        if (!tellCount(listView)) {
            rows_.pop_back();  // the control refused the row
            return;
        }
        index = static_cast<int>(rows_.size()) - 1;
        if (!paused_) {
            // The first and last row are the same, so only the new row is redrawn.
            SendMessageW(listView, LVM_REDRAWITEMS, static_cast<WPARAM>(index), index);
        }
    });
    return index;
}

bool ListViewAccountList::tellCount(HWND listView) {
    std::size_t count = rows_.size();
    if (paused_) {
        // While paused the count sent grows by doubling. Starting from 0 it goes 1, 2, 4, then
        // rows 4 and 5 send nothing and 8 is sent, so a thousand rows need about eleven messages.
        if (count <= countTold_) {
            return true;
        }
        count = std::max(count, 2 * countTold_);
    }
    // LVM_SETITEMCOUNT returns zero when the control fails to take the count.
    if (SendMessageW(listView, LVM_SETITEMCOUNT, count, kQuietCount) == 0) {
        return false;
    }
    countTold_ = count;
    return true;
}

void ListViewAccountList::pauseDrawing() {
    const HWND listView = listView_.load(std::memory_order_acquire);
    if (listView != nullptr && !paused_) {
        SendMessageW(listView, WM_SETREDRAW, FALSE, 0);
        paused_ = true;
    }
}

void ListViewAccountList::resumeDrawing() {
    const HWND listView = listView_.load(std::memory_order_acquire);
    if (listView == nullptr || !paused_) {
        return;
    }
    // paused_ is cleared first, so tellCount sends the exact row count instead of returning early.
    paused_ = false;
    // Fewer rows than it was told: a smaller count, which a list view always takes.
    tellCount(listView);
    SendMessageW(listView, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(listView, nullptr, TRUE);
}

void ListViewAccountList::setCell(int row, int column, const Text& text) {
    onUiThread([&](HWND listView) {
        // Rows and columns out of range are ignored without any sign to the caller.
        if (!holds(row) || column < 0 || column >= kAccountColumnCount) {
            return;
        }
        rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
        if (!paused_) {
            SendMessageW(listView, LVM_REDRAWITEMS, static_cast<WPARAM>(row), row);
        }
    });
}

Text ListViewAccountList::getCell(int row, int column) {
    Text cell;
    const bool served = onUiThread([&](HWND) {
        if (holds(row) && column >= 0 && column < kAccountColumnCount) {
            cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        }
    });
    // If the list was detached during the call, the work may have run, but its result does not
    // count.
    return served ? cell : Text();
}

int ListViewAccountList::rowCount() {
    int count = 0;
    const bool served = onUiThread([&](HWND) { count = static_cast<int>(rows_.size()); });
    return served ? count : 0;
}

void ListViewAccountList::deleteRow(int row) {
    onUiThread([&](HWND listView) {
        if (!holds(row)) {
            return;
        }
        rows_.erase(rows_.begin() + row);
        // The list view moves the selection of the rows below up with them.
        if (SendMessageW(listView, LVM_DELETEITEM, static_cast<WPARAM>(row), 0) != 0) {
            // The control dropped one item, so the count it was told drops with it. If the delete
            // fails, the whole count is sent again so the control matches rows_.
            --countTold_;
        } else {
            tellCount(listView);
        }
        InvalidateRect(listView, nullptr, TRUE);
    });
}

void ListViewAccountList::deleteAllRows() {
    onUiThread([&](HWND listView) {
        rows_.clear();
        // LVM_DELETEALLITEMS leaves the control with no items, so nothing larger is remembered as
        // told.
        SendMessageW(listView, LVM_DELETEALLITEMS, 0, 0);
        countTold_ = 0;
    });
}

int ListViewAccountList::selectedRow() {
    int selected = -1;
    const bool served = onUiThread([&](HWND listView) {
        // A search from -1 with LVNI_SELECTED gives the first selected row, or -1 when nothing is
        // selected.
        selected = static_cast<int>(SendMessageW(listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                 MAKELPARAM(LVNI_SELECTED, 0)));
    });
    return served ? selected : -1;
}

std::optional<AccountRow> ListViewAccountList::readRow(int row) {
    std::optional<AccountRow> read;
    const bool served = onUiThread([&](HWND) {
        if (holds(row)) {
            const Cells& cells = rows_[static_cast<std::size_t>(row)];
            read = AccountRow{cells[UserName], cells[Password], cells[Domain], cells[Ip], Text()};
        }
    });
    return served ? read : std::nullopt;
}

void ListViewAccountList::answerDisplayRequest(NMLVDISPINFOW& request) const {
    LVITEMW& item = request.item;
    if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) {
        return;
    }
    // The buffer is emptied first, so every early return below shows an empty cell rather than
    // whatever the buffer held before.
    item.pszText[0] = L'\0';
    if (!holds(item.iItem) || item.iSubItem < 0 || item.iSubItem >= kAccountColumnCount) {
        return;
    }
    const Text& cell =
        rows_[static_cast<std::size_t>(item.iItem)][static_cast<std::size_t>(item.iSubItem)];
    // Only what the buffer can take is converted: each character gives at least one unit.
    const std::wstring shown =
        wideFromText(shownText(startOfText(cell, static_cast<std::size_t>(item.cchTextMax))));
    // lstrcpynW copies at most cchTextMax units, the terminator included, so a longer text is cut
    // to fit.
    lstrcpynW(item.pszText, shown.c_str(), item.cchTextMax);
}

void ListViewAccountList::answerInfoTipRequest(NMLVGETINFOTIPW& request) const {
    if (request.pszText == nullptr || request.cchTextMax <= 0) {
        return;
    }
    request.pszText[0] = L'\0';
    if (!holds(request.iItem)) {
        return;
    }
    // The info tip shows only the Status column, whatever column the pointer rests on.
    const Text& status = rows_[static_cast<std::size_t>(request.iItem)][AccountColumn::Status];
    const std::wstring shown =
        wideFromText(shownText(startOfText(status, static_cast<std::size_t>(request.cchTextMax))));
    lstrcpynW(request.pszText, shown.c_str(), request.cchTextMax);
}

bool ListViewAccountList::runAlone(const std::function<void()>& work) {
    // The work's own calls on the list, made on the UI thread, are carried out at once.
    return onUiThread([&work](HWND) { work(); });
}

// The token is stopped by detach, so waiting work can learn that the window is gone.
std::stop_token ListViewAccountList::whenGone() {
    return gone_.get_token();
}

void ListViewAccountList::detach() {
    // The stop is requested before the handle is cleared, so whoever sees the list as detached can
    // already see the stop.
    gone_.request_stop();
    // The exchange leaves null for every later call, and a second detach finds null and removes no
    // subclass.
    const HWND listView = listView_.exchange(nullptr, std::memory_order_acq_rel);
    if (listView != nullptr) {
        RemoveWindowSubclass(listView, serveCall, kServeSubclass);
    }
}

}  // namespace quorvel
