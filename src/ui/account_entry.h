// What the add command accepts beyond texts that the file can keep: an IP that an update can send,
// and an account that the list does not hold yet.
#pragma once

#include "accounts/account_list.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kIpNotV4Message[] = "IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！";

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

}  // namespace quorvel
