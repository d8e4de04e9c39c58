// What a run tells the user of its own accord: the accounts whose records it changed in a way that
// matters (one now failing, one whose record points elsewhere, one failing no more), found by
// comparing the records before the run with those after it. A record that a run leaves as it was,
// or only renews, gives nothing: the user hears of each change once, not of each run.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "ddns/update_state.h"
#include "platform/desktop_notice.h"
#include "platform/text.h"

namespace quorvel {

enum class AccountChangeKind {
    Held,       // the provider refused it: nothing is sent until the user changes it
    Paused,     // the provider had a fault: it waits before it is sent again
    Moved,      // its record now holds another address (or one for the first time)
    Recovered,  // held or paused before, confirmed now
};

struct AccountChange {
    Text domain;
    AccountChangeKind kind = AccountChangeKind::Moved;
    Text cause;    // Held, Paused: what the provider said
    Text address;  // Moved, Recovered: the address the record holds now, empty when not known
    Text before;   // Moved: the address the record held before, empty when there was none

    bool operator==(const AccountChange&) const = default;
};

// The changes worth telling: the failing accounts first, then the others, each in the order of
// the records after the run. An account is matched by its domain (in any case) and user name; one
// that the run removed gives nothing. A refusal or fault is told again only when its cause or the
// account changed: the same fault again after a pause, or a forced send refused again, is the same
// news.
std::vector<AccountChange> accountChanges(const UpdateState& before, const UpdateState& after);

// The most accounts that a summary names one by one; the rest are counted.
inline constexpr std::size_t kNamedChanges = 5;

// One notice for a run's changes: the change itself for one account, for more a count of each
// kind and a line per account. Nothing when there is no change.
std::optional<DesktopNotice> noticeOf(const std::vector<AccountChange>& changes);

// Shows the notice of what a run changed, if it changed anything worth telling; true when a notice
// was handed to the desktop.
bool tellRunChanges(DesktopNotifier& notifier, const UpdateState& before, const UpdateState& after);

}  // namespace quorvel
