// The window's ledger of its accounts: which rows its runs hold, which accounts have a request
// out, and what the provider last said of each account, so that no click makes the provider see
// an account twice at once, again within a minute of a confirmation, or again after a refusal.
// Shared by the window and its runs; every member may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "accounts/account_list.h"
#include "accounts/account_row.h"
#include "ddns/update_answer.h"
#include "platform/text.h"

namespace quorvel {

// How long a confirmation (good or nochg) keeps its account from being sent again: the provider
// asks for a minute between two requests for one domain.
inline constexpr std::int64_t kConfirmationHoldSeconds = 60;

// Seconds from any fixed start; tests pass a clock of their own.
using SecondsClock = std::function<std::int64_t()>;
SecondsClock steadySecondsClock();

// The provider's account of a row: its domain without regard to ASCII case, and its user name.
Text accountKey(const AccountRow& account);

class UpdateLedger {
  public:
    explicit UpdateLedger(SecondsClock clock = steadySecondsClock());
    UpdateLedger(const UpdateLedger&) = delete;
    UpdateLedger& operator=(const UpdateLedger&) = delete;

    // A row that a run holds, with the account that it held when it was claimed.
    struct Claim {
        std::uint64_t id = 0;
        AccountRow account;
    };

    // Where the list's changes are made (inside AccountList::runAlone): claims every row that
    // names an account and that no run holds yet, and shows each claimed row as waiting. The run
    // visits these rows and no others.
    std::vector<Claim> claimRows(AccountList& list);

    // What a run does with a claim when its turn comes: send it, or write the status (if any)
    // and go on.
    struct Turn {
        bool send = false;
        Text status;  // for a row not sent: why; empty for a row that is gone
    };
    // Waits while another run's request for the same account is out (or until the stop), then
    // decides. A Turn that sends marks the account's request as out until answered() is called.
    Turn takeTurn(const Claim& claim, std::stop_token stop = {});
    // The answer to the claim's request: the account's request is no longer out, a confirmation
    // holds it for a minute, and a refusal holds it until its row goes (unless it went already).
    void answered(const Claim& claim, const UpdateAnswer& answer);

    // The row that holds the claim now, or -1 when it was deleted. Read where the list's changes
    // are made, so that the row is still that one when the caller writes into it.
    int rowOf(std::uint64_t claimId) const;
    // The run is done with the claim: its row is free for the next click.
    void release(std::uint64_t claimId);

    // Where the list's changes are made, right after the change: a row was deleted (its claim is
    // let go, those below move up, and its account's refusal is forgotten), or every row was.
    void rowDeleted(int row, const std::optional<AccountRow>& account);
    void allRowsDeleted();

  private:
    struct Held {
        int row;
        Text key;
    };
    struct Record {
        std::optional<std::int64_t> confirmedAt;
        Text refusal;  // the status text of the refusal; empty for none
        bool sending = false;
    };

    SecondsClock clock_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Held> claims_;
    std::map<Text, Record> records_;
};

// Deletes one row where the list's changes are made, and tells the ledger before anything else
// can happen to the list.
void deleteRowTellingLedger(AccountList& list, UpdateLedger& ledger, int row);

}  // namespace quorvel
