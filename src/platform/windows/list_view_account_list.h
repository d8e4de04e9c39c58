// The account list's operations on the Win32 list view, each one synchronous SendMessageA to the
// control, so a call from a worker thread is carried out by the UI thread while the worker waits.
// Reading a whole row is one message of the program's own, which the control answers on the UI
// thread. Once the window is gone, every call behaves as on a row that does not exist.
#pragma once

#include <windows.h>

#include <atomic>
#include <optional>
#include <stop_token>

#include "accounts/account_list.h"

namespace quorvel {

class ListViewAccountList final : public AccountList {
  public:
    // The report list view that holds the rows.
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

    // On the UI thread, while the control still exists: later calls no longer reach it.
    void detach();

  private:
    static LRESULT CALLBACK answerReadRow(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);
    // On the UI thread: the row's columns 0 to 3, each read at once.
    std::optional<AccountRow> readRowHere(int row);

    // Sends one message to the control and gives its result; nothing when the list is detached,
    // before the call or by the time it returns (a control destroyed meanwhile answers 0, which
    // must not count as a row).
    std::optional<LRESULT> send(UINT message, WPARAM wParam, LPARAM lParam) const;

    std::atomic<HWND> listView_;
    DWORD uiThread_;
    std::stop_source gone_;
};

}  // namespace quorvel
