// The commands through which the user edits the account list: add, delete the selected row, clear.
#pragma once

#include <functional>

#include <vector>

#include "accounts/account_entry.h"
#include "accounts/account_file.h"
#include "accounts/account_list.h"
#include "platform/text.h"

namespace quorvel {

enum class EntryBox { UserName, Password, Domain, Ip };

inline constexpr char kMissingFieldsMessage[] = "用户名密码或域名未填写！";
inline constexpr char kMissingFieldsTitle[] = "请填写完整！";
inline constexpr char kRowRefusedMessage[] = "无法添加帐号: 列表不能再增加行。";

// Reads the user name, password and domain boxes in this order and stops at the first empty one
// with an error box. Then reads the IP box and refuses, with an information box, what
// checkNewAccount refuses: four texts of which one does not fit in the account file, or holds a
// character that GBK lacks (the box names the first such character); then an IP that isAcceptedIp
// refuses; then an account that the list holds already (the box names its row). Otherwise appends
// a row of the four texts, whose status shows the typed IP, or the public address when no IP was
// typed (nothing when it is unknown); a list that refuses the row is told of in an error box. The
// boxes keep their texts.
void addAccount(AccountList& list, const std::function<Text(EntryBox)>& readEntry);
// Removes the selected row; does nothing when no row is selected.
void deleteSelectedAccount(AccountList& list);
// Removes every row and deletes the account file at once, and with it the headless run's state
// file beside it, unless the account file must be kept: a read-only file, or one that was not read
// completely at start-up (fileMayGo false), still holds accounts that the list lacks. The backups
// that conversions made of the file (see conversionBackupsOf) go with it. A file with
// lines that hold no account keeps those lines alone in place of being deleted, and so does one
// that must stay (fileStays: it stands in for a file that cannot go, which would otherwise bring
// the accounts back).
void clearAccounts(AccountList& list, const Text& accountFile, bool fileMayGo = true,
                   const std::vector<KeptLine>& keptLines = {}, bool fileStays = false);

}  // namespace quorvel
