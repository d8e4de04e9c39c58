// The ledger's claims and records.
#include "ddns/update_ledger.h"

#include <chrono>
#include <unordered_set>

#include "ddns/status_text.h"

namespace quorvel {

// Whole seconds of the steady clock, which does not follow changes to the wall clock; only
// differences between two readings mean anything, as in takeTurn's hold check.
SecondsClock steadySecondsClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

// Lowers only A to Z: "Example.COM" and "example.com" share a key, while other bytes and the user
// name keep their case.
Text accountKey(const AccountRow& account) {
    Text domain = account.domain;
    for (char& c : domain) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // No domain holds a line break (the list refuses control bytes), so the key is unambiguous.
    return domain + '\n' + account.userName;
}

UpdateLedger::UpdateLedger(SecondsClock clock) : clock_(std::move(clock)) {}

std::vector<UpdateLedger::Claim> UpdateLedger::claimRows(AccountList& list) {
    // The list is read and written without the ledger's lock: its calls may wait for the UI
    // thread, which takes the lock itself.
    const int rows = list.rowCount();
    // Every row is read before the lock is taken; an unreadable row stays an empty optional, so
    // the indexes still match the row numbers.
    std::vector<std::optional<AccountRow>> accounts;
    accounts.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        accounts.push_back(list.readRow(row));
    }
    std::vector<std::pair<int, Claim>> claimed;
    {
        std::lock_guard lock(mutex_);
        // Rows held by a claim not yet released; they are skipped, so one row is never visited by
        // two runs.
        std::unordered_set<int> held;
        for (const auto& [id, claim] : claims_) {
            held.insert(claim.row);
        }
        for (int row = 0; row < rows; ++row) {
            const std::optional<AccountRow>& account = accounts[static_cast<std::size_t>(row)];
            if (!account || !namesAccount(*account) || held.contains(row)) {
                continue;
            }
            // Ids start at 1 and only grow, so the default Claim id 0 never names a held claim.
            const std::uint64_t id = nextId_++;
            claims_.emplace(id, Held{row, accountKey(*account)});
            claimed.emplace_back(row, Claim{id, *account});
        }
    }
    std::vector<Claim> result;
    result.reserve(claimed.size());
    for (auto& [row, claim] : claimed) {
        // No earlier verdict stands for this run.
        list.setCell(row, AccountColumn::Status, kStatusWaiting);
        result.push_back(std::move(claim));
    }
    return result;
}

UpdateLedger::Turn UpdateLedger::takeTurn(const Claim& claim, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    const auto gone = [&] { return !claims_.contains(claim.id); };
    const Text key = accountKey(claim.account);
    // One request for an account at a time: a twin row of another run waits for its answer.
    changed_.wait(lock, stop, [&] { return gone() || !records_[key].sending; });
    // A claim released or deleted while waiting, or a stop, gives an empty Turn: nothing sent and
    // no status to write.
    if (gone() || stop.stop_requested()) {
        return {};
    }
    Record& record = records_[key];
    // A refusal goes before the minute hold; it stays until a row deletion or a confirming answer
    // clears it.
    if (!record.refusal.empty()) {
        return {false, record.refusal};
    }
    if (record.confirmedAt) {
        // Example: confirmed at 1000 and asked at 1045, ago is 45, under 60, and the row is not
        // sent; at 1060 ago is 60 and it is sent.
        const std::int64_t ago = clock_() - *record.confirmedAt;
        if (ago < kConfirmationHoldSeconds) {
            return {false, recentlyConfirmedText(ago)};
        }
    }
    // Set under the same lock as the checks, so a twin claim in takeTurn blocks until answered()
    // clears it.
    record.sending = true;
    return {true, {}};
}

void UpdateLedger::answered(const Claim& claim, const UpdateAnswer& answer) {
    {
        std::lock_guard lock(mutex_);
        Record& record = records_[accountKey(claim.account)];
        record.sending = false;
        // Faults, time-outs and other answers change only the sending flag, so a later turn may
        // send at once.
        if (confirms(answer)) {
            record.confirmedAt = clock_();
            record.refusal.clear();
        } else if (answer.meaning == AnswerMeaning::Refused && claims_.contains(claim.id)) {
            // A row deleted while its request was out may come back corrected: its refusal
            // was forgotten with it.
            record.refusal = statusTextOf(answer);
        }
    }
    // Notified after unlocking; twin claims waiting in takeTurn wake and check again.
    changed_.notify_all();
}

int UpdateLedger::rowOf(std::uint64_t claimId) const {
    std::lock_guard lock(mutex_);
    const auto found = claims_.find(claimId);
    return found == claims_.end() ? -1 : found->second.row;
}

void UpdateLedger::release(std::uint64_t claimId) {
    {
        std::lock_guard lock(mutex_);
        claims_.erase(claimId);
    }
    changed_.notify_all();
}

void UpdateLedger::rowDeleted(int row, const std::optional<AccountRow>& account) {
    {
        std::lock_guard lock(mutex_);
        // Example: deleting row 3 drops the claim on row 3 and moves a claim on row 5 to row 4;
        // claims above row 3 stay.
        for (auto claim = claims_.begin(); claim != claims_.end();) {
            if (claim->second.row == row) {
                claim = claims_.erase(claim);
                continue;
            }
            if (claim->second.row > row) {
                --claim->second.row;
            }
            ++claim;
        }
        // The refusal is kept per key, so it goes for every row of that account; confirmedAt
        // stays, and the minute hold still counts.
        if (account) {
            const auto record = records_.find(accountKey(*account));
            if (record != records_.end()) {
                record->second.refusal.clear();
            }
        }
    }
    changed_.notify_all();
}

void UpdateLedger::allRowsDeleted() {
    {
        std::lock_guard lock(mutex_);
        // Every refusal goes; confirmation times and sending flags stay.
        claims_.clear();
        for (auto& [key, record] : records_) {
            record.refusal.clear();
        }
    }
    changed_.notify_all();
}

void deleteRowTellingLedger(AccountList& list, UpdateLedger& ledger, int row) {
    list.runAlone([&] {
        const std::optional<AccountRow> account = list.readRow(row);
        // Read and counted before the delete, inside runAlone, so nothing else changes the list
        // between them; the ledger hears only when the count fell, so a delete that removed
        // nothing moves no claims.
        const int rowsBefore = list.rowCount();
        list.deleteRow(row);
        if (account && list.rowCount() < rowsBefore) {
            ledger.rowDeleted(row, account);
        }
    });
}

}  // namespace quorvel
