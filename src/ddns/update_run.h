// The one-click update: the click claims the rows in the window's ledger, and a worker thread
// walks the claimed rows from top to bottom, one request per row that the ledger lets go out,
// and writes each row's status into the row that holds its account then.
#pragma once

#include <memory>

#include "accounts/account_list.h"
#include "ddns/endpoints.h"
#include "ddns/update_ledger.h"

namespace quorvel {

// Sends the claimed rows in order, each introduced by the endpoints' agent: a row's status says
// "正在更新…" while its request is out, then the status text of its answer; a row the ledger
// keeps back gets the ledger's reason instead. Rows deleted meanwhile are not sent (or their
// answer is written nowhere); rows moved up by a deletion get their own account's text. Once the
// window has gone, nothing more is sent. Every claim is released by the end.
void updateClaimedRows(AccountList& list, UpdateLedger& ledger,
                       const std::vector<UpdateLedger::Claim>& claims,
                       const DdnsEndpoints& endpoints = {});

// Claims the rows at once on the calling thread, then runs over them on this thread.
void updateAllHosts(AccountList& list, UpdateLedger& ledger, const DdnsEndpoints& endpoints = {});

// Claims the rows at once (the click), then sends them on a new thread and returns. Runs may
// overlap; each sends only the rows that it claimed.
void startUpdateThread(std::shared_ptr<AccountList> list, std::shared_ptr<UpdateLedger> ledger,
                       const DdnsEndpoints& endpoints = {});

}  // namespace quorvel
