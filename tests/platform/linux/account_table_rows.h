// The Qt list's rows put straight into its model and read straight from it, as the Win32 tests do
// with the list view (tests/ui/windows/win32_test_support.h).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "accounts/account_row.h"
#include "platform/linux/account_table_model.h"
#include "support/cells.h"

namespace quorvel::test {

// As they would stand after loading.
inline void fillModel(AccountTableModel& model, const std::vector<Cells>& rows) {
    for (const Cells& cells : rows) {
        const int row = model.appendRow(cells[0]);
        for (int column = 1; column < kAccountColumnCount; ++column) {
            model.setCellText(row, column, cells[static_cast<std::size_t>(column)]);
        }
    }
}

inline std::vector<Cells> modelRows(const AccountTableModel& model) {
    std::vector<Cells> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        Cells cells;
        for (int column = 0; column < kAccountColumnCount; ++column) {
            cells[static_cast<std::size_t>(column)] = model.cellText(row, column);
        }
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace quorvel::test
