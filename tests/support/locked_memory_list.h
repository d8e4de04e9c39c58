// An in-memory account list shared by threads as a window's list is: every call is served alone,
// and runAlone keeps the list to one caller for the whole work, as a UI thread serves one call at
// a time. It stands for the window's list in the runs' core tests, without a toolkit.
#pragma once

#include <mutex>
#include <vector>

#include "support/memory_account_list.h"

namespace quorvel::test {

class LockedMemoryList final : public AccountList {
  public:
    int insertRow(const Text& firstCell) override {
        std::lock_guard lock(mutex_);
        return rows_.insertRow(firstCell);
    }
    void setCell(int row, int column, const Text& text) override {
        std::lock_guard lock(mutex_);
        rows_.setCell(row, column, text);
    }
    Text getCell(int row, int column) override {
        std::lock_guard lock(mutex_);
        return rows_.getCell(row, column);
    }
    int rowCount() override {
        std::lock_guard lock(mutex_);
        return rows_.rowCount();
    }
    void deleteRow(int row) override {
        std::lock_guard lock(mutex_);
        rows_.deleteRow(row);
    }
    void deleteAllRows() override {
        std::lock_guard lock(mutex_);
        rows_.deleteAllRows();
    }
    int selectedRow() override {
        std::lock_guard lock(mutex_);
        return rows_.selectedRow();
    }
    std::optional<AccountRow> readRow(int row) override {
        std::lock_guard lock(mutex_);
        return rows_.readRow(row);
    }
    bool runAlone(const std::function<void()>& work) override {
        std::lock_guard lock(mutex_);
        work();
        return true;
    }

    std::vector<MemoryAccountList::Row> rows() {
        std::lock_guard lock(mutex_);
        return rows_.rows();
    }

  private:
    std::recursive_mutex mutex_;
    MemoryAccountList rows_;
};

}  // namespace quorvel::test
