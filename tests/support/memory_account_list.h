// The headless run's in-memory account list, with what the tests need beside it: all rows set or
// read at once as cells, and a row that the user has selected.
#pragma once

#include <array>
#include <vector>

#include "accounts/account_row.h"
#include "accounts/headless_account_list.h"

namespace quorvel::test {

class MemoryAccountList final : public HeadlessAccountList {
  public:
    using Row = std::array<Text, kAccountColumnCount>;

    // Once it holds this many rows, the list refuses more, as a control out of memory does.
    int rowLimit = -1;
    int insertRow(const Text& firstCell) override {
        return rowLimit >= 0 && rowCount() >= rowLimit ? -1
                                                       : HeadlessAccountList::insertRow(firstCell);
    }

    std::vector<Row> rows() {
        std::vector<Row> all(static_cast<std::size_t>(rowCount()));
        for (std::size_t row = 0; row < all.size(); ++row) {
            for (int column = 0; column < kAccountColumnCount; ++column) {
                all[row][static_cast<std::size_t>(column)] = getCell(static_cast<int>(row), column);
            }
        }
        return all;
    }
    void setRows(const std::vector<Row>& rows) {
        HeadlessAccountList::deleteAllRows();
        for (const Row& cells : rows) {
            appendRow({cells[UserName], cells[Password], cells[Domain], cells[Ip], cells[Status]});
        }
        selected_ = -1;
    }
    // As a click on the row does; -1 clears the selection.
    void select(int row) { selected_ = row; }

    int selectedRow() override { return selected_; }
    // The selection stays on its row: it goes with that row and moves up when a row above goes.
    void deleteRow(int row) override {
        if (row >= 0 && row < rowCount()) {
            if (selected_ == row) {
                selected_ = -1;
            } else if (selected_ > row) {
                --selected_;
            }
        }
        HeadlessAccountList::deleteRow(row);
    }
    void deleteAllRows() override {
        HeadlessAccountList::deleteAllRows();
        selected_ = -1;
    }

  private:
    int selected_ = -1;
};

}  // namespace quorvel::test
