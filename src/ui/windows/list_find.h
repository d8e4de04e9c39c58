// Type-to-find in the account list: a virtual list view (LVS_OWNERDATA) holds no texts, so it asks
// its parent which row a search names (LVN_ODFINDITEMW), both for the letters that the user types
// into it and for LVM_FINDITEM. The rows are read through the list's own operations.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string_view>

#include "accounts/account_list.h"

namespace quorvel {

// Whether the user name, as the list shows it, matches the key: the whole name, or its start for
// a partial search; letters A to Z match either case, every other character only itself.
bool userNameMatches(std::wstring_view shown, std::wstring_view key, bool partial);

// The row that the list view's search request names, as a list view that held the texts would
// find it: the first row from the request's start whose user name matches, continuing from the
// top when the request allows wrapping; -1 when no row matches.
int findRequestedRow(AccountList& rows, const NMLVFINDITEMW& request);

}  // namespace quorvel
