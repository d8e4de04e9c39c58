// One update run over the accounts of an account file: which accounts to send, whether the public
// address must be asked for, what each answer makes of the account's record, and what the run came
// to (offline, success). It reaches the network only through the seams that its caller gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "accounts/account_row.h"
#include "ddns/public_address.h"
#include "ddns/update_answer.h"
#include "ddns/update_state.h"

namespace quorvel {

// How the run reaches the provider.
struct AccountRunSeams {
    // Asks which public address the provider sees; called at most once per run.
    std::function<PublicAddress()> lookUpAddress;
    // Sends one account's update and returns what came of it; a stop ends the request in flight.
    std::function<UpdateAnswer(const AccountRow& row, std::stop_token stop)> sendUpdate;
};

// One account of the file as the run saw it.
struct RunAccount {
    AccountRow row;
    AccountKey key;
    std::optional<AccountRecord> record;  // what earlier runs left of it
    std::optional<Text> target;           // the address its record should hold, when known
    // The index of a later account of the same domain and user name, which stands for this one.
    std::optional<std::size_t> laterTwin;
    bool reached = false;  // false for an account after a stop
    Plan plan = Plan::Send;
    std::optional<UpdateAnswer> answer;  // once its request has returned
    // What the next run relies on: what this run learnt, else the earlier record; none for an
    // earlier twin (its later row keeps the record).
    std::optional<AccountRecord> recordAfter;
    bool succeeded = false;  // confirmed, unchanged, or stood for by its later twin
};

struct AccountRunResult {
    std::vector<RunAccount> accounts;  // the rows that name an account, in the file's order
    // The records for the state file: each account's recordAfter, in order.
    UpdateState state;
    std::optional<PublicAddress> echo;  // the public address, when it was asked for
    // No request reached anything: the echo (when asked) and every update failed to connect or to
    // resolve a name.
    bool offline = false;
    // Every account succeeded, and there was at least one.
    bool succeeded = false;
};

// The state file's bound for these rows: what records of the accounts among them can take, with
// room to spare (a larger file was not written for them).
std::size_t stateFileLimitForRows(const std::vector<AccountRow>& rows);

// Runs over the rows that name an account, in order: an earlier row of the same domain and user
// name as a later one is left to the later one; the public address is asked once, and only when
// an account that may be sent leaves its address to the provider and its record must be compared
// with it; each account is planned from its record (see planFor) and sent when the plan says so.
// `observe` (when given) is called for each account once it is decided, or answered when it was
// sent, before the next one starts. Once a stop is requested no new request starts; the accounts
// not reached keep their records.
AccountRunResult runAccounts(std::vector<AccountRow> rows, const UpdateState& records,
                             std::int64_t now, bool force, std::stop_token stop,
                             const AccountRunSeams& seams,
                             const std::function<void(const RunAccount&)>& observe = {});

}  // namespace quorvel
