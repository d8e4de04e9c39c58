// The account list on a virtual Win32 list view (LVS_OWNERDATA): the rows' bytes are kept here, on
// the UI thread, and the list view only shows them, asking for each cell it draws. A call from a
// worker thread is one synchronous message to the control, carried out by the UI thread while the
// worker waits. Once the window is gone, every call behaves as on a row that does not exist.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "accounts/account_list.h"
#include "accounts/account_row.h"

namespace quorvel {

class ListViewAccountList final : public AccountList {
  public:
    // The report list view of style LVS_OWNERDATA that shows the rows; null for none yet.
    explicit ListViewAccountList(HWND listView);

    int insertRow(const Text& firstCell) override;
    void setCell(int row, int column, const Text& text) override;
    Text getCell(int row, int column) override;
    int rowCount() override;
    void deleteRow(int row) override;
    void deleteAllRows() override;
    int selectedRow() override;
    std::optional<AccountRow> readRow(int row) override;
    std::stop_token whenGone() override;
    bool runAlone(const std::function<void()>& work) override;

    // On the UI thread: fills the list view's request for a cell's text (LVN_GETDISPINFOW) with
    // what the cell shows, shownText of its bytes.
    void answerDisplayRequest(NMLVDISPINFOW& request) const;
    // On the UI thread: fills the list view's request for a row's info tip (LVN_GETINFOTIPW),
    // shown while the pointer rests on the row, with the row's whole status; nothing for a row
    // without one.
    void answerInfoTipRequest(NMLVGETINFOTIPW& request) const;

    // On the UI thread, around the adding of many rows (a load): meanwhile the list view draws
    // nothing, and learns the number of rows a few times only, in steps that double. Told it for
    // each row, it measures itself again each time, which takes seconds for thousands of rows.
    void pauseDrawing();
    void resumeDrawing();

    // On the UI thread, while the control still exists: later calls no longer reach it.
    void detach();

  private:
    using Cells = std::array<Text, kAccountColumnCount>;

    static LRESULT CALLBACK serveCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);
    // Runs the work on the UI thread, at once there, else through the control's message queue;
    // false when the list is detached, before the call or by the time it returns (the work then
    // either never ran or its result must not count).
    bool onUiThread(const std::function<void(HWND listView)>& work) const;
    bool holds(int row) const;
    // Tells the list view the number of rows, or while paused a number at least as large; false
    // when it refuses.
    bool tellCount(HWND listView);

    std::atomic<HWND> listView_;
    DWORD uiThread_;
    std::stop_source gone_;
    // Touched on the UI thread only.
    std::vector<Cells> rows_;
    bool paused_ = false;
    std::size_t countTold_ = 0;  // the number of rows the list view was told
};

}  // namespace quorvel
