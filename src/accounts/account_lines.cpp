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

ExtraFieldsMatcher::ExtraFieldsMatcher(const std::vector<ExtraFields>& extras) : extras_(extras) {
    for (std::size_t index = 0; index < extras.size(); ++index) {
        byCells_[keyOf(extras[index].row)].indices.push_back(index);
    }
}

Text ExtraFieldsMatcher::restFor(const AccountRow& cells) {
    if (byCells_.empty()) {
        return {};  // the usual file: no key to build
    }
    const auto found = byCells_.find(keyOf(cells));
    if (found == byCells_.end() || found->second.taken == found->second.indices.size()) {
        return {};
    }
    return extras_[found->second.indices[found->second.taken++]].rest;
}

}  // namespace quorvel
