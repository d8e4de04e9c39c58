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

TwinCounter::TwinCounter(const std::vector<ExtraFields>& extras) {
    for (const ExtraFields& extra : extras) {
        seen_.emplace(keyOf(extra.row), 0);
    }
}

int TwinCounter::next(const AccountRow& cells) {
    if (seen_.empty()) {
        return -1;  // the usual file: no row need be looked at
    }
    const auto found = seen_.find(keyOf(cells));
    return found == seen_.end() ? -1 : found->second++;
}

ExtraFieldsMatcher::ExtraFieldsMatcher(const std::vector<ExtraFields>& extras)
    : extras_(extras), twins_(extras) {
    for (std::size_t index = 0; index < extras.size(); ++index) {
        byCells_[keyOf(extras[index].row)].indices.push_back(index);
    }
}

const Text& ExtraFieldsMatcher::restFor(const AccountRow& cells) {
    static const Text none;
    const int twinsBefore = twins_.next(cells);
    if (twinsBefore < 0) {
        return none;
    }
    Entries& entries = byCells_.find(keyOf(cells))->second;
    const auto twinsBeforeOf = [&](std::size_t at) {
        return extras_[entries.indices[at]].twinsBefore;
    };
    while (entries.next < entries.indices.size() && twinsBeforeOf(entries.next) < twinsBefore) {
        ++entries.next;
    }
    if (entries.next == entries.indices.size() || twinsBeforeOf(entries.next) != twinsBefore) {
        return none;
    }
    return extras_[entries.indices[entries.next++]].rest;
}

}  // namespace quorvel
