// An account list held in memory, for runs without a window: the rows live here, nothing else
// shows them, and a change of a status cell can be passed on as it happens.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "accounts/account_list.h"
#include "accounts/account_row.h"

namespace quorvel {

class HeadlessAccountList : public AccountList {
  public:
    // Called after a row's status cell has been written, with the row's index and the text.
    using StatusListener = std::function<void(int row, const Text& status)>;

    HeadlessAccountList() = default;
    explicit HeadlessAccountList(StatusListener onStatus) : onStatus_(std::move(onStatus)) {}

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

  private:
    Text* cell(int row, int column);

    std::vector<AccountRow> rows_;
    StatusListener onStatus_;
};

}  // namespace quorvel
