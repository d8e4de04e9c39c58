// What the headless runs remember of each account between them: the address its last successful
// update confirmed, or the provider's refusal that holds it, or the fault that makes it wait. So a
// scheduler's frequent runs send a request only when an account needs one, and never hammer a
// provider that has said no.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/text.h"

namespace quorvel {

// Beside peizhi.ini; named for the program, not for the file it serves, so that nobody takes it
// for a second account file. It never holds a password.
inline constexpr char kStateFileName[] = "quorvel-state.txt";

// Providers drop records that are never refreshed; a confirmation older than this is sent again.
inline constexpr std::int64_t kConfirmationLifetimeSeconds = std::int64_t{25} * 24 * 60 * 60;
// After a provider's fault (911, dnserr, interror, an HTTP 5xx) an account waits this long.
inline constexpr std::int64_t kFaultPauseSeconds = 30 * 60;

enum class RecordKind {
    Confirmed,  // the provider set or kept the address
    Held,       // the provider refused the account: nothing is sent until the user changes it
    Paused,     // the provider had a fault: nothing is sent until the pause is over
};

// The account as it stood in peizhi.ini when the record was made: a record speaks only for an
// account whose four cells are still the same. Of the password only a 16-bit digest is kept,
// enough to notice a change and far too little to tell the password.
struct AccountKey {
    Text domain;
    Text userName;
    Text passwordDigest;  // four hexadecimal digits
    Text ip;              // the IP cell, empty when the provider takes the request's address

    bool operator==(const AccountKey&) const = default;
};

struct AccountRecord {
    AccountKey account;
    RecordKind kind = RecordKind::Confirmed;
    // Confirmed: the address the record was set to; empty when it is not known.
    Text address;
    // Held and Paused: what the provider said, as the run's line shows it ("badauth: ...").
    Text cause;
    std::int64_t time = 0;  // when it happened, in seconds since 1970-01-01 UTC

    bool operator==(const AccountRecord&) const = default;
};

using UpdateState = std::vector<AccountRecord>;

// The digest of the password that the key keeps, mixed with the user name and domain.
Text passwordDigest(const Text& userName, const Text& domain, const Text& password);
AccountKey accountKeyOf(const Text& userName, const Text& password, const Text& domain,
                        const Text& ip);

// The state file that belongs to an account file: in the same folder.
Text stateFilePathFor(const Text& accountFilePath);

// The file's content. A record with a field that holds a separator or a line end cannot be
// written truthfully; it is left out, so its account is simply sent next time.
Text updateStateText(const UpdateState& state);
// The records of a content as updateStateText writes it; nothing at all for anything else
// (another version, a cut or damaged file), which makes every account be sent.
UpdateState parseUpdateState(std::string_view text);

// Room that the state file gives each account beyond its domain, user name and IP cell: its kind,
// digest, address, cause, time and separators take under 200 bytes, so this leaves room to spare.
inline constexpr std::size_t kRecordRoom = 512;
// The largest state file that records of accounts whose domains, user names and IP cells hold
// cellBytes in all can make, with room to spare: a larger one was not written for these accounts.
std::size_t stateFileLimitFor(std::size_t accounts, std::size_t cellBytes);

// Nothing for a missing, unreadable or damaged file, or one larger than limit (it is not read).
// First removes the copies that killed saves left beside the file.
UpdateState readUpdateState(const Text& path, std::size_t limit = kReadLimit);
// The records of the file for a look that changes nothing (no leftover copy is removed): empty
// when there is no file; nullopt when there is one that readUpdateState would not use (damaged,
// unreadable, larger than limit).
std::optional<UpdateState> inspectUpdateState(const Text& path, std::size_t limit = kReadLimit);
// Replaces the file as a whole (readable by its owner only when new); false when it failed.
bool writeUpdateState(const Text& path, const UpdateState& state);

// Whether two domains name the same host: DNS names do not tell letter cases apart.
bool sameDomain(const Text& a, const Text& b);
// A key that two accounts share exactly when their domains are sameDomain and their user names
// are equal, for finding either in one hash look-up.
Text accountNameKey(const Text& domain, const Text& userName);

// The record of the account named by domain (in any case) and user name, the first if the state
// holds more than one; each found in one look-up. Refers to the state, which must outlive it
// unchanged.
class RecordIndex {
  public:
    explicit RecordIndex(const UpdateState& state);
    std::optional<AccountRecord> find(const Text& domain, const Text& userName) const;

  private:
    const UpdateState& state_;
    std::unordered_map<Text, std::size_t> firstOf_;  // the first record of each key
};

// What a run does with one account.
enum class Plan {
    Send,
    Unchanged,  // confirmed for the address its record should hold, recently enough
    Held,       // refused by the provider, and not changed since
    Paused,     // the provider's fault is less than kFaultPauseSeconds ago
};

// The plan for an account from its record (if any, and if it speaks for this account): forced
// accounts are sent; a refusal holds until the account changes; a fault pauses it; a
// confirmation spares it while it is younger than its lifetime and its address is the target
// (nullopt when not known). A record dated in the future (a clock set back) spares nothing.
Plan planFor(const std::optional<AccountRecord>& record, const AccountKey& account,
             const std::optional<Text>& target, std::int64_t now, bool force);

// Whether the plan needs the target address: only a confirmation is compared with it.
bool planNeedsTarget(const std::optional<AccountRecord>& record, const AccountKey& account,
                     std::int64_t now, bool force);

}  // namespace quorvel
