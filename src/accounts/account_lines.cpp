// Cutting peizhi.ini into lines and fields, and giving each row back the fields it came with.
#include "accounts/account_lines.h"

#include <functional>
#include <initializer_list>

#include "accounts/account_file.h"

namespace quorvel {

namespace {

constexpr char kFieldSeparator[] = "|";
constexpr std::size_t kFieldsOfAnAccount = 4;

// Ends a chain in laterTwin_ and Entries::next; a size_t of all ones is never the index of an
// entry.
constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

CellsView viewOf(const AccountRow& row) {
    return {row.userName, row.password, row.domain, row.ip};
}

}  // namespace

std::vector<Text> fileLines(const Text& content) {
    // With no LF anywhere, each CR ends a line; otherwise only the CR that sits just before an LF
    // is dropped, below.
    if (content.find('\n') == Text::npos) {
        return splitText(content, "\r");
    }
    std::vector<Text> lines = splitText(content, "\n");
    for (Text& line : lines) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return lines;
}

LineFields splitLine(const Text& line) {
    // Where the fourth field ends: the fourth "|" that starts no part of a character.
    std::size_t fourthEnd = Text::npos;
    std::size_t from = 0;
    // Finds up to four separators; if the line has fewer, fourthEnd is npos after the loop. For
    // "a|b|c|d|x|y" it ends at 7, so the fields come from "a|b|c|d" and the rest is "|x|y";
    // "a|b|c|d" holds only three and is split whole with an empty rest.
    for (std::size_t field = 0; field < kFieldsOfAnAccount; ++field) {
        fourthEnd = findText(line, kFieldSeparator, from);
        if (fourthEnd == Text::npos) {
            break;
        }
        from = fourthEnd + 1;
    }
    if (fourthEnd == Text::npos) {
        return {splitText(line, kFieldSeparator), {}};
    }
    return {splitText(line.substr(0, fourthEnd), kFieldSeparator), line.substr(fourthEnd)};
}

std::size_t CellsViewHash::operator()(const CellsView& cells) const noexcept {
    const std::hash<std::string_view> hash;
    std::size_t combined = hash(cells.userName);
    for (const std::string_view cell : {cells.password, cells.domain, cells.ip}) {
        // Mixes each cell's hash into the running value, so the order of the cells matters and
        // equal texts in different columns do not cancel out.
        combined ^= hash(cell) + 0x9e3779b97f4a7c15 + (combined << 6) + (combined >> 2);
    }
    return combined;
}

TwinCounter::TwinCounter(const std::vector<ExtraFields>& extras) {
    for (const ExtraFields& extra : extras) {
        // Keeps one counter per distinct four cells, so repeated entries do not reset it; the
        // views point into extras, which must outlive this counter unchanged.
        seen_.emplace(viewOf(extra.row), 0);
    }
}

int TwinCounter::next(const AccountRow& cells) {
    if (seen_.empty()) {
        return -1;  // the usual file: no row need be looked at
    }
    const auto found = seen_.find(viewOf(cells));
    // Post-increment: the first row with these cells gets 0, the next 1, and so on.
    return found == seen_.end() ? -1 : found->second++;
}

ExtraFieldsMatcher::ExtraFieldsMatcher(const std::vector<ExtraFields>& extras)
    : extras_(extras), laterTwin_(extras.size(), kNoEntry) {
    byCells_.reserve(extras.size());
    // Chained from the last entry back, so that each cells' chain starts at its first entry.
    for (std::size_t index = extras.size(); index-- > 0;) {
        // Entries 1, 4 and 6 with the same cells: 6 makes next=6; at 4 the emplace fails, so
        // laterTwin_[4]=6 and next=4; at 1, laterTwin_[1]=4 and next=1, giving the chain 1→4→6.
        const auto [found, made] = byCells_.try_emplace(viewOf(extras[index].row), Entries{index});
        if (!made) {
            laterTwin_[index] = found->second.next;
            found->second.next = index;
        }
    }
}

const Text& ExtraFieldsMatcher::restFor(const AccountRow& cells) {
    // A static empty text, so that the reference handed back stays valid after the call.
    static const Text none;
    if (byCells_.empty()) {
        return none;  // the usual file
    }
    const auto found = byCells_.find(viewOf(cells));
    if (found == byCells_.end()) {
        return none;
    }
    Entries& entries = found->second;
    // twinsBefore is this row's place among the rows with these cells. Entries for lower places
    // are skipped, and a rest is given only when the place matches exactly. Example: the entries
    // are at places 0 and 2. Row 0 takes the first entry. Row 1 finds place 2, which is not lower
    // than 1 and not equal to it, so it gets none. Row 2 takes the entry at place 2.
    const int twinsBefore = entries.rowsSeen++;
    while (entries.next != kNoEntry && extras_[entries.next].twinsBefore < twinsBefore) {
        entries.next = laterTwin_[entries.next];
    }
    if (entries.next == kNoEntry || extras_[entries.next].twinsBefore != twinsBefore) {
        return none;
    }
    const std::size_t given = entries.next;
    entries.next = laterTwin_[given];
    return extras_[given].rest;
}

}  // namespace quorvel
