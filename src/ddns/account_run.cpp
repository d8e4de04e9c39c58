// The update run's decisions: the accounts, their twins, the echo when needed, each account's plan
// and record, and the run's outcome.
#include "ddns/account_run.h"

#include <unordered_map>
#include <utility>

namespace quorvel {

namespace {

// The rows that name an account, each with its key and the later twin that stands for it.
std::vector<RunAccount> accountsOf(std::vector<AccountRow> rows) {
    std::vector<RunAccount> accounts;
    accounts.reserve(rows.size());
    for (AccountRow& row : rows) {
        if (namesAccount(row)) {
            RunAccount account;
            account.key = accountKeyOf(row.userName, row.password, row.domain, row.ip);
            account.row = std::move(row);
            accounts.push_back(std::move(account));
        }
    }
    // Two rows of one domain and user name would set one record twice: the last one stands, as
    // it does at the provider after the window's run of every row.
    std::unordered_map<Text, std::size_t> lastOf;
    lastOf.reserve(accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        lastOf[accountNameKey(accounts[i].row.domain, accounts[i].row.userName)] = i;
    }
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const std::size_t last =
            lastOf.at(accountNameKey(accounts[i].row.domain, accounts[i].row.userName));
        if (last != i) {
            accounts[i].laterTwin = last;
        }
    }
    return accounts;
}

// The echo is asked at most once, and only when some account that may be sent leaves its address
// to the provider.
std::optional<PublicAddress> lookUpIfNeeded(const std::vector<RunAccount>& accounts,
                                            std::int64_t now, bool force,
                                            const std::stop_token& stop,
                                            const AccountRunSeams& seams) {
    for (const RunAccount& account : accounts) {
        if (!account.laterTwin && account.row.ip.empty() &&
            planNeedsTarget(account.record, account.key, now, force) && !stop.stop_requested()) {
            return seams.lookUpAddress();
        }
    }
    return std::nullopt;
}

// What the next run relies on, for one account of this run.
std::optional<AccountRecord> recordAfter(const RunAccount& account, std::int64_t now) {
    if (!account.answer) {
        return account.record;  // not sent: what was known stays
    }
    const UpdateAnswer& answer = *account.answer;
    AccountRecord record{account.key, RecordKind::Confirmed, "", "", now};
    switch (answer.meaning) {
        case AnswerMeaning::Updated:
        case AnswerMeaning::InSync:
            // The address that the next run compares with: the target when it was known.
            record.address = account.target.value_or(answer.bodyCode.address);
            return record;
        case AnswerMeaning::Refused:
            record.kind = RecordKind::Held;
            record.cause = causeOf(answer);
            return record;
        case AnswerMeaning::ProviderFault:
            record.kind = RecordKind::Paused;
            record.cause = causeOf(answer);
            return record;
        default:
            // Nothing that the provider said: what was known before still stands.
            return account.record;
    }
}

bool succeeded(const RunAccount& account) {
    if (account.laterTwin) {
        return true;  // the later row speaks for it
    }
    if (account.answer) {
        return confirms(*account.answer);
    }
    return account.reached && account.plan == Plan::Unchanged;
}

bool wasOffline(const std::vector<RunAccount>& accounts, const std::optional<PublicAddress>& echo) {
    const auto unreached = [](HttpFailure failure) {
        return failure == HttpFailure::NotConnected || failure == HttpFailure::NotResolved;
    };
    bool anyRequest = echo.has_value();
    if (echo && !unreached(echo->failure)) {
        return false;
    }
    for (const RunAccount& account : accounts) {
        if (account.answer) {
            anyRequest = true;
            if (!unreached(account.answer->failure)) {
                return false;
            }
        }
    }
    return anyRequest;
}

}  // namespace

std::size_t stateFileLimitForRows(const std::vector<AccountRow>& rows) {
    std::size_t accounts = 0;
    std::size_t cellBytes = 0;
    for (const AccountRow& row : rows) {
        if (namesAccount(row)) {
            ++accounts;
            cellBytes += row.domain.size() + row.userName.size() + row.ip.size();
        }
    }
    return stateFileLimitFor(accounts, cellBytes);
}

AccountRunResult runAccounts(std::vector<AccountRow> rows, const UpdateState& records,
                             std::int64_t now, bool force, std::stop_token stop,
                             const AccountRunSeams& seams,
                             const std::function<void(const RunAccount&)>& observe) {
    AccountRunResult result;
    result.accounts = accountsOf(std::move(rows));
    const RecordIndex index(records);
    for (RunAccount& account : result.accounts) {
        account.record = index.find(account.row.domain, account.row.userName);
    }
    result.echo = lookUpIfNeeded(result.accounts, now, force, stop, seams);
    for (RunAccount& account : result.accounts) {
        if (stop.stop_requested()) {
            break;
        }
        account.reached = true;
        if (!account.laterTwin) {
            // The IP cell, or the public address for an account that leaves its address open.
            account.target = !account.row.ip.empty() ? std::optional<Text>(account.row.ip)
                             : result.echo           ? result.echo->address
                                                     : std::nullopt;
            account.plan = planFor(account.record, account.key, account.target, now, force);
            if (account.plan == Plan::Send) {
                account.answer = seams.sendUpdate(account.row, stop);
            }
        }
        if (observe) {
            observe(account);
        }
    }

    result.succeeded = !result.accounts.empty();
    for (RunAccount& account : result.accounts) {
        account.succeeded = succeeded(account);
        result.succeeded = result.succeeded && account.succeeded;
        if (!account.laterTwin) {
            account.recordAfter = recordAfter(account, now);
            if (account.recordAfter) {
                result.state.push_back(*account.recordAfter);
            }
        }
    }
    result.offline = wasOffline(result.accounts, result.echo);
    return result;
}

}  // namespace quorvel
