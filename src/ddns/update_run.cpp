// The batch update run on its worker thread.
#include "ddns/update_run.h"

#include "accounts/account_row.h"
#include "ddns/status_text.h"
#include "ddns/update_request.h"
#include "platform/threads.h"

namespace quorvel {

namespace {

std::vector<UpdateLedger::Claim> claimAll(AccountList& list, UpdateLedger& ledger) {
    std::vector<UpdateLedger::Claim> claims;
    list.runAlone([&] { claims = ledger.claimRows(list); });
    return claims;
}

// Writes into the row that holds the claim at the moment of writing: the row is found and written
// with no deletion between, and a deleted row is written nowhere. A claim done with is released
// in the same step, so that a click can only claim the row once its text is written.
void writeStatus(AccountList& list, UpdateLedger& ledger, std::uint64_t claimId, const Text& text,
                 bool release) {
    const bool ran = list.runAlone([&] {
        const int row = ledger.rowOf(claimId);
        if (row >= 0 && !text.empty()) {
            list.setCell(row, AccountColumn::Status, text);
        }
        if (release) {
            ledger.release(claimId);
        }
    });
    if (!ran && release) {
        ledger.release(claimId);  // the list was gone: the claim goes all the same
    }
}

}  // namespace

void updateClaimedRows(AccountList& list, UpdateLedger& ledger,
                       const std::vector<UpdateLedger::Claim>& claims,
                       const DdnsEndpoints& endpoints) {
    const std::stop_token windowGone = list.whenGone();
    for (const UpdateLedger::Claim& claim : claims) {
        if (windowGone.stop_requested()) {
            ledger.release(claim.id);
            continue;
        }
        const UpdateLedger::Turn turn = ledger.takeTurn(claim, windowGone);
        if (!turn.send) {
            writeStatus(list, ledger, claim.id, turn.status, true);
            continue;
        }
        writeStatus(list, ledger, claim.id, kStatusSending, false);
        const AccountRow& account = claim.account;
        const UpdateAnswer answer =
            sendUpdate(account.userName, account.password, account.domain, account.ip, endpoints,
                       endpoints.userAgent, windowGone);
        ledger.answered(claim, answer);
        writeStatus(list, ledger, claim.id, statusTextOf(answer), true);
    }
}

void updateAllHosts(AccountList& list, UpdateLedger& ledger, const DdnsEndpoints& endpoints) {
    updateClaimedRows(list, ledger, claimAll(list, ledger), endpoints);
}

void startUpdateThread(std::shared_ptr<AccountList> list, std::shared_ptr<UpdateLedger> ledger,
                       const DdnsEndpoints& endpoints) {
    std::vector<UpdateLedger::Claim> claims = claimAll(*list, *ledger);
    if (claims.empty()) {
        return;
    }
    // The worker shares the list, which stays valid (and empty) after the window has gone, and
    // the ledger, which outlives the window for as long as a run holds it.
    auto run = [list, ledger, claims, endpoints] {
        updateClaimedRows(*list, *ledger, claims, endpoints);
    };
    if (!startDetachedThread(run)) {
        for (const UpdateLedger::Claim& claim : claims) {
            writeStatus(*list, *ledger, claim.id, kStatusNotStarted, true);
        }
    }
}

}  // namespace quorvel
