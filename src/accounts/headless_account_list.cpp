// The in-memory account list: the operations' rules on a vector of rows.
#include "accounts/headless_account_list.h"

#include <utility>

namespace quorvel {

int HeadlessAccountList::insertRow(const Text& firstCell) {
    AccountRow row;
    row.userName = firstCell;
    rows_.push_back(row);
    // The pushed row is the last one, so its index is the count minus one; this list never refuses
    // a row.
    return rowCount() - 1;
}

void HeadlessAccountList::setCell(int row, int column, const Text& text) {
    // cell() returns null for a row or a column out of range, so setCell then changes nothing and
    // getCell gives empty text.
    Text* target = cell(row, column);
    if (target == nullptr) {
        return;
    }
    *target = text;
}

Text HeadlessAccountList::getCell(int row, int column) {
    const Text* source = cell(row, column);
    return source == nullptr ? Text() : *source;
}

int HeadlessAccountList::rowCount() {
    return static_cast<int>(rows_.size());
}

void HeadlessAccountList::deleteRow(int row) {
    if (row >= 0 && row < rowCount()) {
        rows_.erase(rows_.begin() + row);
    }
}

void HeadlessAccountList::deleteAllRows() {
    rows_.clear();
}

std::optional<AccountRow> HeadlessAccountList::readRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    // A copy is made and its status cleared, since readRow leaves the status empty; the stored row
    // keeps its own.
    AccountRow account = rows_[static_cast<std::size_t>(row)];
    account.status.clear();
    return account;
}

void HeadlessAccountList::appendRow(const AccountRow& row) {
    rows_.push_back(row);
}

std::vector<AccountRow> HeadlessAccountList::takeRows() {
    std::vector<AccountRow> rows = std::move(rows_);
    // A moved-from vector is valid but unspecified, so it is cleared to leave the list surely
    // empty.
    rows_.clear();
    for (AccountRow& row : rows) {
        row.status.clear();
    }
    return rows;
}

Text* HeadlessAccountList::cell(int row, int column) {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    AccountRow& account = rows_[static_cast<std::size_t>(row)];
    switch (column) {
        case AccountColumn::UserName:
            return &account.userName;
        case AccountColumn::Password:
            return &account.password;
        case AccountColumn::Domain:
            return &account.domain;
        case AccountColumn::Ip:
            return &account.ip;
        // The status cell can be set and read through setCell and getCell, even though readRow and
        // takeRows hand it over cleared.
        case AccountColumn::Status:
            return &account.status;
        default:
            return nullptr;
    }
}

}  // namespace quorvel
