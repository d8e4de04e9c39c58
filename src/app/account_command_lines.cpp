// The account commands' texts.
#include "app/account_command_lines.h"

#include <algorithm>
#include <array>
#include <string>

namespace quorvel {

namespace {

// How many columns of a terminal the text takes: one per ASCII character, two per character of
// two or four bytes (the Chinese ones take two; so do most of GBK's others in a Chinese terminal).
std::size_t columnsOf(const Text& text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLength(text, at);
        // characterLength gives the byte count of the character at `at`. One column for a single
        // byte, two for any longer one; "张a" in GBK is two bytes plus one, so three columns.
        columns += length == 1 ? 1 : 2;
        at += length;
    }
    return columns;
}

Text padded(const Text& text, std::size_t columns) {
    const std::size_t taken = columnsOf(text);
    // Pads to the given columns and never cuts: "ab" padded to 5 becomes "ab" and three spaces,
    // while a text already wider is left as it is.
    return text + Text(taken < columns ? columns - taken : 0, ' ');
}

Text named(const AccountRow& account) {
    return shownText(account.domain) + " " + shownText(account.userName);
}

}  // namespace

std::vector<Text> accountTableLines(const std::vector<AccountRow>& accounts, const Text& file) {
    if (accounts.empty()) {
        return {"没有帐号 (" + file + ")"};
    }
    // The header row goes into cells too, so the titles are measured with the data and line up
    // with it.
    const Text titles[3] = {"域名", "用户名", "IP"};
    std::vector<std::array<Text, 3>> cells;
    cells.reserve(accounts.size() + 1);
    cells.push_back({titles[0], titles[1], titles[2]});
    for (const AccountRow& account : accounts) {
        cells.push_back({shownText(account.domain), shownText(account.userName),
                         account.ip.empty() ? Text("-") : shownText(account.ip)});
    }
    // Only the domain and user name columns are measured, because the IP comes last and needs no
    // padding.
    std::size_t widths[2] = {0, 0};
    for (const auto& row : cells) {
        widths[0] = std::max(widths[0], columnsOf(row[0]));
        widths[1] = std::max(widths[1], columnsOf(row[1]));
    }
    std::vector<Text> lines;
    lines.reserve(cells.size());
    for (const auto& row : cells) {
        // Each column is padded to its widest text plus two spaces. Example: with domains "a.com"
        // (5) and the title "域名" (4), the width is 5 and each domain is padded to 7 columns.
        lines.push_back(padded(row[0], widths[0] + 2) + padded(row[1], widths[1] + 2) + row[2]);
    }
    return lines;
}

Text addRefusalLine(const EntryCheck& check, const AccountRow& account) {
    switch (check.refusal) {
        case EntryRefusal::MissingField:
            return "无法添加: 用户名、密码和域名都不能为空";
        case EntryRefusal::UnstorableText:
            return Text("无法添加: ") + kUnstorableTextMessage;
        case EntryRefusal::NonGbkCharacter:
            return "无法添加: " + nonGbkCharacterMessage(check.character);
        case EntryRefusal::IpNotV4:
            return Text("无法添加: ") + kIpNotV4Message;
        case EntryRefusal::Duplicate:
            return "无法添加: 帐号 " + named(account) + " 已经有了 (第 " +
                   std::to_string(check.existingRow + 1) +
                   " 个帐号); 要替换它, 请先用 --remove 删除, 再添加";
        case EntryRefusal::None:
            break;
    }
    // For EntryRefusal::None there is no refusal, so the line is empty.
    return {};
}

Text undecodableArgumentLine(std::size_t argument) {
    return "第 " + std::to_string(argument) + " 个参数不是终端编码的文字";
}

Text windowHasFileLine(const Text& file) {
    return "帐号文件 " + file +
           " 正在窗口中打开, 窗口关闭时会用它的列表覆盖文件; 请在窗口中修改, 或关闭窗口后再试";
}

Text changedMeanwhileLine(const Text& file) {
    return "帐号文件 " + file + " 在读取之后被其他程序改变了, 未作修改; 请再试一次";
}

Text convertedLine(const Text& file, const char* encoding, const Text& backupPath) {
    return "帐号文件 " + file + " 原是 " + encoding + " 编码的, 已转换为 GBK; 原文件保留为 " +
           backupPath;
}

Text notFoundLine(const Text& domain, const Text& userName) {
    // The user name and its leading space are added only when a user name was given.
    return "没有找到帐号: " + shownText(domain) +
           (userName.empty() ? Text() : " " + shownText(userName));
}

Text whichUserLine(const Text& domain, const std::vector<Text>& userNames) {
    Text names;
    for (const Text& name : userNames) {
        // Joins the names with ", ", with none before the first.
        names += (names.empty() ? "" : ", ") + shownText(name);
    }
    return "域名 " + shownText(domain) + " 有多个帐号 (用户名: " + names +
           "), 请指明要删除哪一个: --remove 域名 用户名";
}

Text addedLine(const AccountRow& account) {
    return "已添加: " + named(account);
}

Text removedLine(const AccountRow& account) {
    return "已删除: " + named(account);
}

}  // namespace quorvel
