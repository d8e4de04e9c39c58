// Cutting peizhi.ini into lines and fields, and giving each row back the fields it came with.
#include "accounts/account_lines.h"

#include "accounts/account_file.h"

namespace quorvel {

namespace {

constexpr char kFieldSeparator[] = "|";
constexpr std::size_t kFieldsOfAnAccount = 4;

// The four cells as one text. A cell never holds a zero byte, so the zero bytes between them
// keep "a|b" + "c" apart from "a" + "b|c".
Text keyOf(const AccountRow& row) {
    Text key = row.userName;
    key += '\0';
    key += row.password;
    key += '\0';
    key += row.domain;
    key += '\0';
    key += row.ip;
    return key;
}

bool sameCells(const AccountRow& a, const AccountRow& b) {
    return a.userName == b.userName && a.password == b.password && a.domain == b.domain &&
           a.ip == b.ip;
}

}  // namespace

std::vector<Text> fileLines(const Text& content) {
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

ExtraFieldsMatcher::ExtraFieldsMatcher(const std::vector<ExtraFields>& extras)
    : extras_(extras), used_(extras.size(), false) {}

const Text& ExtraFieldsMatcher::restFor(const AccountRow& cells) {
    static const Text none;
    if (firstUnused_ == extras_.size()) {
        return none;  // the usual file, or every entry given back
    }
    // Every entry before the first unused one is used, so that one is the first of its cells.
    if (sameCells(extras_[firstUnused_].row, cells)) {
        return take(firstUnused_);
    }
    if (!mapped_) {
        for (std::size_t index = 0; index < extras_.size(); ++index) {
            byCells_[keyOf(extras_[index].row)].indices.push_back(index);
        }
        mapped_ = true;
    }
    const auto found = byCells_.find(keyOf(cells));
    if (found == byCells_.end()) {
        return none;
    }
    Entries& entries = found->second;
    while (entries.next < entries.indices.size() && used_[entries.indices[entries.next]]) {
        ++entries.next;
    }
    return entries.next < entries.indices.size() ? take(entries.indices[entries.next]) : none;
}

const Text& ExtraFieldsMatcher::take(std::size_t index) {
    used_[index] = true;
    while (firstUnused_ < extras_.size() && used_[firstUnused_]) {
        ++firstUnused_;
    }
    return extras_[index].rest;
}

}  // namespace quorvel
