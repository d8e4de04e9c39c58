// What the account commands print: the list's table, what was done, and why a command was refused.
#pragma once

#include <vector>

#include "accounts/account_entry.h"
#include "accounts/account_row.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kPasswordPrompt[] = "密码: ";
inline constexpr char kNoPasswordMessage[] = "无法添加: 没有读到密码 (标准输入已结束)";

// The lines of --list: a header and one line per account, its domain, user name and IP in
// aligned columns (an empty IP as "-"); a single line saying that there is none when the list is
// empty.
std::vector<Text> accountTableLines(const std::vector<AccountRow>& accounts, const Text& file);
// Why --add refuses the account: the rule it breaks; for an account that is there, its number in
// the file (from 1) and how to replace it.
Text addRefusalLine(const EntryCheck& check, const AccountRow& account);
// The argument, counted from 1 after the command, was not text of the terminal's encoding.
Text undecodableArgumentLine(std::size_t argument);
// A window has the file open and would save its own list over the change.
Text windowHasFileLine(const Text& file);
// Something else changed the file between the command's read and its save.
Text changedMeanwhileLine(const Text& file);
// The file arrived in a Unicode encoding; it is GBK now, its original kept beside it.
Text convertedLine(const Text& file, const char* encoding, const Text& backupPath);
// --remove found no account of the domain (and user name).
Text notFoundLine(const Text& domain, const Text& userName);
// --remove without a user name found accounts of several user names for the domain.
Text whichUserLine(const Text& domain, const std::vector<Text>& userNames);
Text addedLine(const AccountRow& account);
Text removedLine(const AccountRow& account);

}  // namespace quorvel
