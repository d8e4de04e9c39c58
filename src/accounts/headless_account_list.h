// An account list held in memory, for runs without a window: the rows live here and nothing else
// shows them.
#pragma once

#include <optional>
#include <vector>

#include "accounts/account_list.h"
#include "accounts/account_row.h"

namespace quorvel {

class HeadlessAccountList : public AccountList {
  public:
    int insertRow(const Text& firstCell) override;
    void setCell(int row, int column, const Text& text) override;
    Text getCell(int row, int column) override;
    int rowCount() override;
    void deleteRow(int row) override;
    void deleteAllRows() override;
    int selectedRow() override { return -1; }  // nothing to select without a window
    std::optional<AccountRow> readRow(int row) override;

    // Appends a whole row at once.
    void appendRow(const AccountRow& row);
    // Hands every row over (their status cleared, as readRow gives them) and leaves the list
    // empty, so that a run holds its accounts once.
    std::vector<AccountRow> takeRows();

  private:
    Text* cell(int row, int column);

    std::vector<AccountRow> rows_;
};

}  // namespace quorvel
