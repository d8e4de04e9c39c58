// The lines of peizhi.ini: where a line ends, the fields of a line, and the fields after the IP
// that a line may carry, which the file keeps for the row they came with.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "accounts/account_row.h"
#include "platform/text.h"

namespace quorvel {

// The file's lines. In a text that holds an LF, LF ends a line and a CR just before it belongs to
// the line end; a CR anywhere else is a byte of its line (the program always writes CR LF, so its
// own files come back so, and a CR in a cell stays in it). A text without any LF (an old Mac
// editor's) ends a line at each CR. An empty last line gives no line.
std::vector<Text> fileLines(const Text& content);

// A line cut at its "|" (never at the second byte of a two-byte character): up to four fields, as
// splitText gives them, and the rest of the line from the "|" after the fourth field on, as it
// was; the rest is empty when no "|" follows the fourth field.
struct LineFields {
    std::vector<Text> fields;
    Text rest;
};
LineFields splitLine(const Text& line);

// What a loaded line held after its IP, and the row it came with: written back after that row at
// each save, as long as the list holds a row with the same four cells.
struct ExtraFields {
    AccountRow row;       // columns 0 to 3 as loaded; the status stays empty
    Text rest;            // "|" and what followed the IP, e.g. "|office server"
    int twinsBefore = 0;  // how many loaded rows before it had the same four cells
};

// The four cells of a row, seen without a copy: how the entries are looked up, once per row.
struct CellsView {
    std::string_view userName;
    std::string_view password;
    std::string_view domain;
    std::string_view ip;

    bool operator==(const CellsView&) const = default;
};
struct CellsViewHash {
    std::size_t operator()(const CellsView& cells) const noexcept;
};

// Counts, row by row in the order given, the rows that have the four cells of some entry.
class TwinCounter {
  public:
    explicit TwinCounter(const std::vector<ExtraFields>& extras);
    // How many rows with these cells came before this one; -1 when no entry has these cells.
    int next(const AccountRow& cells);

  private:
    std::unordered_map<CellsView, int, CellsViewHash> seen_;  // views into the entries
};

// Gives each row at a save the rest that its line carried. Rows with the same four cells are told
// apart by their order: the n-th row with some cells takes the rest of the n-th loaded row with
// them, if that one carried any. So a list left as it was loaded gives every rest back to its own
// line, rows the user added take none, and the entries of deleted rows are left over (when one of
// two rows alike is deleted, the one left is the first). Asked once per row, in the list's order,
// it costs one lookup per row.
class ExtraFieldsMatcher {
  public:
    explicit ExtraFieldsMatcher(const std::vector<ExtraFields>& extras);
    // The rest for the next row with these cells; empty when there is none.
    const Text& restFor(const AccountRow& cells);

  private:
    // For each four cells: the first of their entries that may still be given, and how many rows
    // with them were asked for so far. The entries of the same cells are chained in file order.
    struct Entries {
        std::size_t next;
        int rowsSeen = 0;
    };
    const std::vector<ExtraFields>& extras_;
    std::vector<std::size_t> laterTwin_;  // the next entry with the same cells, or none
    std::unordered_map<CellsView, Entries, CellsViewHash> byCells_;  // views into the entries
};

}  // namespace quorvel
