// The changes between two runs' records, and the notice that tells them.
#include "ddns/run_notices.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "ddns/status_text.h"

namespace quorvel {

namespace {

// Compares one account's record after the run with the earlier record of the same domain and user
// name; nothing comes back when there is nothing new to tell.
std::optional<AccountChange> changeOf(const std::optional<AccountRecord>& before,
                                      const AccountRecord& after) {
    AccountChange change;
    change.domain = after.account.domain;
    // The account key must also equal the earlier one, so a failure after the account's cells were
    // edited is told again.
    const bool sameFailure = before && before->kind == after.kind && before->cause == after.cause &&
                             before->account == after.account;
    switch (after.kind) {
        case RecordKind::Held:
        case RecordKind::Paused:
            // A failure is told once: the same kind and cause on later runs stay silent until
            // something changes.
            if (sameFailure) {
                return std::nullopt;
            }
            change.kind = after.kind == RecordKind::Held ? AccountChangeKind::Held
                                                         : AccountChangeKind::Paused;
            change.cause = after.cause;
            return change;
        case RecordKind::Confirmed:
            break;
    }
    change.address = after.address;
    // Any confirmed record after a held or paused one is a recovery, whatever its address.
    if (before && before->kind != RecordKind::Confirmed) {
        change.kind = AccountChangeKind::Recovered;
        return change;
    }
    // An address that was not known before cannot be told from the new one; a renewal keeps it.
    const bool moved = !after.address.empty() &&
                       (!before || (!before->address.empty() && before->address != after.address));
    if (!moved) {
        return std::nullopt;
    }
    change.kind = AccountChangeKind::Moved;
    change.before = before ? before->address : Text();
    return change;
}

bool isFailing(AccountChangeKind kind) {
    return kind == AccountChangeKind::Held || kind == AccountChangeKind::Paused;
}

// What happened, after the domain, in a few words.
Text stateWords(AccountChangeKind kind) {
    switch (kind) {
        case AccountChangeKind::Held:
            return "已暂停";
        case AccountChangeKind::Paused:
            return "暂缓";
        case AccountChangeKind::Moved:
            return "更新成功";
        case AccountChangeKind::Recovered:
            break;
    }
    return "恢复正常";
}

// Empty when the address is unknown; the one-address wording when there was no earlier address,
// else the from-to wording.
Text addressWords(const AccountChange& change) {
    if (change.address.empty()) {
        return {};
    }
    if (change.before.empty()) {
        return "IP 为 " + change.address;
    }
    return "IP 由 " + change.before + " 改为 " + change.address;
}

// The title is the domain with its state words, and only held and paused notices are marked
// failing; a failure's body pairs its cause with advice, a pause's naming kFaultPauseSeconds.
DesktopNotice singleNotice(const AccountChange& change) {
    DesktopNotice notice{change.domain + " " + stateWords(change.kind), {}, isFailing(change.kind)};
    switch (change.kind) {
        case AccountChangeKind::Held:
            notice.body = change.cause + "; " + kHeldAdvice;
            break;
        case AccountChangeKind::Paused:
            notice.body = change.cause + "; " + pauseAdvice(kFaultPauseSeconds);
            break;
        case AccountChangeKind::Moved:
            notice.body = addressWords(change);
            break;
        case AccountChangeKind::Recovered: {
            const Text address = addressWords(change);
            notice.body = "更新成功" + (address.empty() ? Text() : ", " + address);
            break;
        }
    }
    return notice;
}

// One summary line: a failure shows its cause in parentheses, any other change its address words
// after a comma, or nothing more when there are none.
Text changeLine(const AccountChange& change) {
    const Text line = change.domain + " " + stateWords(change.kind);
    if (isFailing(change.kind)) {
        return line + " (" + change.cause + ")";
    }
    const Text address = addressWords(change);
    return address.empty() ? line : line + ", " + address;
}

DesktopNotice summaryNotice(const std::vector<AccountChange>& changes) {
    DesktopNotice notice;
    // One count per kind in a fixed order, only for kinds that occur: two held and one moved give
    // two segments, held first, and make the notice failing.
    for (AccountChangeKind kind : {AccountChangeKind::Held, AccountChangeKind::Paused,
                                   AccountChangeKind::Moved, AccountChangeKind::Recovered}) {
        const auto count = std::count_if(changes.begin(), changes.end(),
                                         [kind](const AccountChange& c) { return c.kind == kind; });
        if (count > 0) {
            notice.summary += (notice.summary.empty() ? "" : ", ") + std::to_string(count) +
                              " 个帐号" + stateWords(kind);
            notice.failing = notice.failing || isFailing(kind);
        }
    }
    // At most kNamedChanges changes get their own line; the rest are only counted in a last line.
    const std::size_t named = std::min(changes.size(), kNamedChanges);
    for (std::size_t i = 0; i < named; ++i) {
        notice.body += (i == 0 ? "" : "\n") + changeLine(changes[i]);
    }
    if (changes.size() > named) {
        notice.body += "\n另有 " + std::to_string(changes.size() - named) + " 个帐号";
    }
    return notice;
}

}  // namespace

std::vector<AccountChange> accountChanges(const UpdateState& before, const UpdateState& after) {
    const RecordIndex earlier(before);
    std::unordered_set<Text> told;  // a name that two records share is told once, by the first
    std::vector<AccountChange> changes;
    for (const AccountRecord& record : after) {
        // The name key decides duplicates, so a later record of the same domain and user name is
        // skipped even when its key differs.
        if (!told.insert(accountNameKey(record.account.domain, record.account.userName)).second) {
            continue;
        }
        if (auto change =
                changeOf(earlier.find(record.account.domain, record.account.userName), record)) {
            changes.push_back(std::move(*change));
        }
    }
    // Failures move to the front, each group keeping the records' order, so a summary that cannot
    // name every change names the failures first.
    std::stable_partition(changes.begin(), changes.end(),
                          [](const AccountChange& change) { return isFailing(change.kind); });
    return changes;
}

// One change gets its own detailed notice, two or more a counted summary.
std::optional<DesktopNotice> noticeOf(const std::vector<AccountChange>& changes) {
    if (changes.empty()) {
        return std::nullopt;
    }
    return changes.size() == 1 ? singleNotice(changes.front()) : summaryNotice(changes);
}

// True only when there was a notice and the notifier's show returned true; with no changes nothing
// is shown and the result is false.
bool tellRunChanges(DesktopNotifier& notifier, const UpdateState& before,
                    const UpdateState& after) {
    const std::optional<DesktopNotice> notice = noticeOf(accountChanges(before, after));
    return notice && notifier.show(*notice);
}

}  // namespace quorvel
