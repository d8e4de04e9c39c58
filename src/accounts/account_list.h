// The operations through which everything reads and changes the accounts held by the list control.
// Each front end implements them on its own list; calls from any thread are served on the UI
// thread.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include "accounts/account_row.h"
#include "platform/text.h"

namespace quorvel {

class AccountList {
  public:
    virtual ~AccountList() = default;

    // Appends a row whose first cell holds the text and whose other cells are empty.
    // Returns its index, or -1 when the control refuses the row.
    virtual int insertRow(const Text& firstCell) = 0;
    // Replaces one cell; a row outside 0..rowCount()-1 changes nothing.
    virtual void setCell(int row, int column, const Text& text) = 0;
    // The whole text of one cell; empty for an empty cell or a row that does not exist.
    virtual Text getCell(int row, int column) = 0;
    virtual int rowCount() = 0;
    // Removes one row; the rows after it move up. An index outside the rows removes nothing.
    virtual void deleteRow(int row) = 0;
    virtual void deleteAllRows() = 0;
    // The selected row, or -1 when none is selected.
    virtual int selectedRow() = 0;
    // Columns 0 to 3 of one row, read together so that no other change comes between them (the
    // status is left empty); nothing for a row that does not exist or once the control is gone.
    virtual std::optional<AccountRow> readRow(int row) = 0;
    // Stopped when the control goes, so that work done for it can end at once. A list whose
    // control never goes gives a token that is never stopped.
    virtual std::stop_token whenGone() { return {}; }
    // Runs the work where the list's changes are made (the UI thread), so that no other change
    // comes between the list calls that it makes; false, without running it, once the control is
    // gone. A list that serves one thread only runs it at once.
    virtual bool runAlone(const std::function<void()>& work) {
        work();
        return true;
    }
};

}  // namespace quorvel
