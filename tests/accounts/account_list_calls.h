// The account list's operations as data: a call, the outcome it must have, and sample rows; shared
// by the tests of every front end's list, which run the same tables on their own controls.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/account_list.h"
#include "accounts/account_row.h"
#include "support/cells.h"

namespace quorvel::test {

// One enumerator per list operation. A new one needs a case in perform and in
// outcomeWithoutWindow, whose default branch would otherwise expect nothing from it after the
// window is gone.
enum class Op {
    InsertRow,
    SetCell,
    GetCell,
    RowCount,
    DeleteRow,
    DeleteAllRows,
    SelectedRow,
    ReadRow
};

// What one call gave back: a number (insertRow, rowCount, selectedRow), a text (getCell), the
// texts of a row (readRow: columns 0 to 3, or none at all when there was no row), or nothing (the
// others).
struct Outcome {
    // The helpers below set at most one of these three, and the defaulted comparison checks all of
    // them, so a call that gives nothing never equals number(0) or an empty text.
    std::optional<int> number;
    std::optional<Text> text;
    std::optional<std::vector<Text>> row;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this overload through the type's namespace and uses it to print mismatched
// outcomes; the checks go in the same order as the fields.
inline void PrintTo(const Outcome& outcome, std::ostream* out) {
    if (outcome.number) {
        *out << *outcome.number;
    } else if (outcome.text) {
        // Long cells are shown by their length and their start, enough to see what differs.
        *out << outcome.text->size()
             << " bytes: " << testing::PrintToString(outcome.text->substr(0, 40));
    } else if (outcome.row) {
        *out << (outcome.row->empty() ? "(no row)" : "row:");
        // Each cell is printed with its full length and its first 40 bytes, so a truncated long
        // cell shows up by its length even when its start matches.
        for (const Text& cell : *outcome.row) {
            *out << " " << cell.size() << " bytes " << testing::PrintToString(cell.substr(0, 40));
        }
    } else {
        *out << "(nothing)";
    }
}

inline Outcome number(int value) {
    return {value, std::nullopt, std::nullopt};
}
inline Outcome text(Text value) {
    return {std::nullopt, std::move(value), std::nullopt};
}
// A missing row gives an empty vector, not an absent one. So "no row" still differs from an
// outcome of nothing, and from an existing row whose four cells are all empty.
inline Outcome rowTexts(const std::optional<AccountRow>& row) {
    return {std::nullopt, std::nullopt,
            row ? std::vector<Text>{row->userName, row->password, row->domain, row->ip}
                : std::vector<Text>{}};
}

// row and column default to 0 for the operations that ignore them. text is the input of insertRow
// and setCell only, while getCell carries its expected text in expected.
struct Call {
    Op op;
    int row = 0;
    int column = 0;
    Text text;
    Outcome expected;  // while the window exists
};

// index is the value insertRow must return; the sample cases append, so it equals the row count
// before the call, for example 3 after three rows.
inline Call insertRow(Text firstCell, int index) {
    return {Op::InsertRow, 0, 0, std::move(firstCell), number(index)};
}
inline Call setCell(int row, int column, Text value) {
    return {Op::SetCell, row, column, std::move(value), {}};
}
inline Call getCell(int row, int column, Text value) {
    return {Op::GetCell, row, column, {}, text(std::move(value))};
}
inline Call rowCount(int count) {
    return {Op::RowCount, 0, 0, {}, number(count)};
}
inline Call deleteRow(int row) {
    return {Op::DeleteRow, row, 0, {}, {}};
}
inline Call deleteAllRows() {
    return {Op::DeleteAllRows, 0, 0, {}, {}};
}
inline Call selectedRow(int row) {
    return {Op::SelectedRow, 0, 0, {}, number(row)};
}
// Columns 0 to 3 of the cells; the status is never part of what readRow gives.
inline Call readRow(int row, const Cells& cells) {
    // The status is set empty only to build an AccountRow; rowTexts drops it anyway.
    return {Op::ReadRow,
            row,
            0,
            {},
            rowTexts(AccountRow{cells[0], cells[1], cells[2], cells[3], Text()})};
}
inline Call readNoRow(int row) {
    return {Op::ReadRow, row, 0, {}, rowTexts(std::nullopt)};
}

// Makes one call on the list and wraps its result. Calls with no result return a default Outcome,
// which matches the empty expected value of setCell, deleteRow and deleteAllRows.
inline Outcome perform(AccountList& list, const Call& call) {
    switch (call.op) {
        case Op::InsertRow:
            return number(list.insertRow(call.text));
        case Op::SetCell:
            list.setCell(call.row, call.column, call.text);
            return {};
        case Op::GetCell:
            return text(list.getCell(call.row, call.column));
        case Op::RowCount:
            return number(list.rowCount());
        case Op::DeleteRow:
            list.deleteRow(call.row);
            return {};
        case Op::DeleteAllRows:
            list.deleteAllRows();
            return {};
        case Op::SelectedRow:
            return number(list.selectedRow());
        case Op::ReadRow:
            return rowTexts(list.readRow(call.row));
    }
    // Reached only for a value outside the enumeration; it gives the function a return on every
    // path.
    return {};
}

// Once the window is gone, every call answers as for a row that does not exist.
inline Outcome outcomeWithoutWindow(const Call& call) {
    // Replaces a call's expected outcome when nothing serves the list any more. insertRow and
    // selectedRow give -1, rowCount gives 0, getCell gives empty text, readRow gives no row, and
    // the other calls give nothing.
    switch (call.op) {
        case Op::InsertRow:
        case Op::SelectedRow:
            return number(-1);
        case Op::RowCount:
            return number(0);
        case Op::GetCell:
            return text({});
        case Op::ReadRow:
            return rowTexts(std::nullopt);
        default:
            return {};
    }
}

// Runs the calls in order on the calling thread and keeps one outcome per call at the same index,
// which is how expectOutcomes matches them to the calls.
inline std::vector<Outcome> performAll(AccountList& list, const std::vector<Call>& calls) {
    std::vector<Outcome> outcomes;
    for (const Call& call : calls) {
        outcomes.push_back(perform(list, call));
    }
    return outcomes;
}

// One scenario: the rows and the user's selection set before the calls, then the rows and the
// selection the control must show afterwards.
struct ListCase {
    const char* name;
    std::vector<Cells> rows;  // in the list before the calls
    int userSelects;          // the row the user clicks before the calls, -1 for none
    std::vector<Call> calls;
    std::vector<Cells> rowsAfter;
    int selectedAfter;
};

inline void PrintTo(const ListCase& listCase, std::ostream* out) {
    *out << listCase.name;
}

// The samples mix two-byte and ASCII text, a password holding a separator, empty IPs and set or
// empty statuses, so a lost or shifted cell shows.
const Cells kAlice{"用户甲", "密码甲", "a.example.org", "10.0.0.1", "更新成功!"};
const Cells kBob{"用户乙", "pass|2", "b.example.org", "", "域名IP和你外网IP已同步!"};
const Cells kCarol{"carol", "密码丙", "丙.example.org", "192.168.1.3", ""};
const Cells kDave{"dave", "d", "d.example.org", "", ""};

// Several thousand bytes, mixing two-byte characters and ASCII, so a cut anywhere would show.
inline Text longText(const Text& unit, std::size_t bytes) {
    // Appends the unit and then the current length in digits until the size reaches the goal, so
    // the result may overshoot by one unit. With unit "ab" it grows "ab0", "ab0ab3", "ab0ab3ab6",
    // and no two parts repeat.
    Text result;
    while (result.size() < bytes) {
        result += unit + std::to_string(result.size());
    }
    return result;
}

// Takes the cells by value, so the shared sample constants stay unchanged.
inline Cells withCell(Cells cells, int column, Text value) {
    cells[static_cast<std::size_t>(column)] = std::move(value);
    return cells;
}

// The cases that every list must pass; each front end adds its own.
inline std::vector<ListCase> sharedListCases() {
    const Text kLongName = longText("很长的用户名", 6000);
    const Text kLongPassword = longText("pw-密码-", 9000);
    // Traces to note: deleting a row outside the list changes nothing; after deleteRow(0) in a
    // two-row list only index 0 exists, so setCell(1, ...) adds nothing; deleting row 1 under a
    // selection at 3 moves the selection to 2, and deleting the selected row clears it.
    return {
        {"EmptyList",
         {},
         -1,
         {rowCount(0), selectedRow(-1), getCell(0, UserName, ""), getCell(0, Status, ""),
          deleteRow(-1), deleteRow(0), rowCount(0)},
         {},
         -1},
        {"InsertRowIntoEmptyList",
         {},
         -1,
         {insertRow("用户甲", 0), rowCount(1), getCell(0, UserName, "用户甲"),
          getCell(0, Password, ""), getCell(0, Status, "")},
         {{"用户甲", "", "", "", ""}},
         -1},
        {"InsertRowAppendsWithTheOtherCellsEmpty",
         {kAlice, kBob, kCarol},
         1,
         {insertRow("用户丁", 3), rowCount(4), getCell(3, UserName, "用户丁"),
          getCell(3, Password, ""), getCell(3, Domain, ""), getCell(3, Ip, ""),
          getCell(3, Status, ""), getCell(1, UserName, "用户乙"), selectedRow(1)},
         {kAlice, kBob, kCarol, {"用户丁", "", "", "", ""}},
         1},
        {"InsertRowAppendsWhenTheFirstRowIsSelected",
         {kAlice, kBob, kCarol},
         0,
         {insertRow("dave", 3), getCell(3, UserName, "dave"), selectedRow(0)},
         {kAlice, kBob, kCarol, {"dave", "", "", "", ""}},
         0},
        {"InsertRowAppendsWhenTheLastRowIsSelected",
         {kAlice, kBob, kCarol},
         2,
         {insertRow("dave", 3), getCell(3, UserName, "dave"), getCell(3, Status, ""),
          selectedRow(2)},
         {kAlice, kBob, kCarol, {"dave", "", "", "", ""}},
         2},
        {"InsertRowWithEmptyTextGivesAnEmptyRow",
         {kAlice},
         -1,
         {insertRow("", 1), rowCount(2), getCell(1, UserName, ""), getCell(1, Password, ""),
          getCell(1, Domain, ""), getCell(1, Ip, ""), getCell(1, Status, "")},
         {kAlice, {}},
         -1},
        {"SetCellReplacesOneCell",
         {kAlice, kBob},
         -1,
         {setCell(1, Domain, "新域名.example.org"), getCell(1, Domain, "新域名.example.org"),
          setCell(0, Status, "用户名或密码出错,请检查!"),
          getCell(0, Status, "用户名或密码出错,请检查!"), setCell(1, Ip, ""), getCell(1, Ip, ""),
          getCell(0, UserName, "用户甲")},
         {withCell(kAlice, Status, "用户名或密码出错,请检查!"),
          withCell(kBob, Domain, "新域名.example.org")},
         -1},
        {"SetCellOutsideTheRowsAddsNothing",
         {kAlice, kBob},
         -1,
         {setCell(2, UserName, "x"), setCell(2, Status, "更新成功!"), setCell(-1, UserName, "x"),
          setCell(99, Domain, "x"), rowCount(2), getCell(2, UserName, ""),
          getCell(-1, UserName, "")},
         {kAlice, kBob},
         -1},
        {"LongCellIsReturnedWhole",
         {kAlice},
         -1,
         {setCell(0, Password, kLongPassword), getCell(0, Password, kLongPassword),
          insertRow(kLongName, 1), getCell(1, UserName, kLongName)},
         {withCell(kAlice, Password, kLongPassword), {kLongName, "", "", "", ""}},
         -1},
        {"DeletingTheSelectedRowLeavesNoSelection",
         {kAlice, kBob, kCarol},
         1,
         {selectedRow(1), deleteRow(1), selectedRow(-1), rowCount(2), getCell(1, UserName, "carol"),
          deleteRow(-1), rowCount(2)},
         {kAlice, kCarol},
         -1},
        {"DeletingTheSelectedLastRowLeavesNoSelection",
         {kAlice, kBob, kCarol},
         2,
         {deleteRow(2), selectedRow(-1), rowCount(2)},
         {kAlice, kBob},
         -1},
        {"RowsAfterADeletedRowMoveUp",
         {kAlice, kBob, kCarol, kDave},
         -1,
         {deleteRow(1), rowCount(3), getCell(1, UserName, "carol"),
          getCell(2, Domain, "d.example.org"), getCell(3, UserName, ""), deleteRow(3),
          deleteRow(-1), deleteRow(-2), rowCount(3)},
         {kAlice, kCarol, kDave},
         -1},
        {"SelectionStaysOnItsRowWhenARowAboveGoes",
         {kAlice, kBob, kCarol, kDave},
         3,
         {deleteRow(1), selectedRow(2), getCell(2, UserName, "dave")},
         {kAlice, kCarol, kDave},
         2},
        {"IndexTakenBeforeADeletionNamesTheRowThatMovedUp",
         {kAlice, kBob},
         -1,
         {rowCount(2), deleteRow(0), setCell(0, Status, "更新成功!"),
          setCell(1, Status, "更新成功!"), getCell(1, Status, "")},
         {withCell(kBob, Status, "更新成功!")},
         -1},
        {"ReadRowGivesTheFirstFourColumnsOfThatRowOnly",
         {kAlice, kBob, kCarol},
         1,
         {readRow(0, kAlice), readRow(1, kBob), readRow(2, kCarol), readNoRow(3), readNoRow(-1),
          setCell(2, Password, kLongPassword),
          readRow(2, withCell(kCarol, Password, kLongPassword)), selectedRow(1), rowCount(3)},
         {kAlice, kBob, withCell(kCarol, Password, kLongPassword)},
         1},
        {"ReadRowFollowsDeletionsAndFindsNoRowInAnEmptyList",
         {kAlice, kBob},
         -1,
         {deleteRow(0), readRow(0, kBob), readNoRow(1), deleteAllRows(), readNoRow(0),
          insertRow("", 0), readRow(0, Cells{})},
         {Cells{}},
         -1},
        {"DeleteAllRowsEmptiesTheListAndTheSelection",
         {kAlice, kBob, kCarol},
         2,
         {deleteAllRows(), rowCount(0), selectedRow(-1), getCell(0, UserName, ""),
          insertRow("dave", 0)},
         {{"dave", "", "", "", ""}},
         -1},
    };
}

}  // namespace quorvel::test
