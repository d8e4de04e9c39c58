// What an added account must be, whether the window's "添加" or the add command adds it: four texts
// that the file can keep, an IP that an update can send, and an account that the list does not
// hold yet.
#pragma once

#include "accounts/account_list.h"
#include "accounts/account_row.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kIpNotV4Message[] = "IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！";
inline constexpr char kUnstorableTextMessage[] = "用户名、密码、域名和IP不能含有“|”或控制字符！";

// Whether peizhi.ini can keep the text as one field: it holds no "|" and no control byte (below
// 0x20, or 0x7F), which would split the line or the field, and it does not end in the first half
// of a two-byte character, which would take the "|" after it as its second byte. A "|" that is the
// second byte of a character is part of that character and fits.
bool fitsInAccountFile(const Text& text);

// Whether the IP box's text may go into an update: empty (the provider takes the address that the
// request comes from), or an IPv4 address in dotted decimal, four numbers of 0 to 255 without
// leading zeros or blanks. The provider documents no IPv6.
bool isAcceptedIp(const Text& ip);

// The first row, from 0, of the account with this domain (in any letter case, as the update runs
// tell accounts apart) and user name; -1 when the list has none. One pass over the rows, reading
// a row's domain only when its user name matches.
int findAccount(AccountList& list, const Text& userName, const Text& domain);

// The box of an account that the list holds already: its row, counting from 1, and its domain as
// the row writes it (its first 64 characters and "…" when it is longer).
Text duplicateAccountMessage(int row, const Text& domain);

// The character, which GBK lacks, cannot be kept in the file.
Text nonGbkCharacterMessage(const Text& character);

// Why four texts cannot become a new account of the list: the first rule that they break, in this
// order.
enum class EntryRefusal {
    None,
    MissingField,     // an empty user name, password or domain (nothing is trimmed)
    UnstorableText,   // a text that fitsInAccountFile refuses
    NonGbkCharacter,  // a character that GBK lacks (the file is GBK)
    IpNotV4,          // an IP that isAcceptedIp refuses
    Duplicate,        // the list holds the account already
};
struct EntryCheck {
    EntryRefusal refusal = EntryRefusal::None;
    Text character;        // NonGbkCharacter: the first such character, as its bytes
    int existingRow = -1;  // Duplicate: the account's first row, from 0
};
// Checks the user name, password, domain and IP of the account (its status is not read).
EntryCheck checkNewAccount(AccountList& list, const AccountRow& account);

}  // namespace quorvel
