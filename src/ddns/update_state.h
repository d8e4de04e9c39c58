// What the last successful update of each account confirmed, kept between headless runs so that a
// scheduler's frequent runs send a request only when an account's address needs one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text.h"

namespace quorvel {

// Beside peizhi.ini; named for the program, not for the file it serves, so that nobody takes it
// for a second account file. It never holds a password.
inline constexpr char kStateFileName[] = "quorvel-state.txt";

// Providers drop records that are never refreshed; a confirmation older than this is sent again.
inline constexpr std::int64_t kConfirmationLifetimeSeconds = std::int64_t{25} * 24 * 60 * 60;

struct Confirmation {
    Text domain;
    Text userName;
    // The address that the record was set to; empty when it is not known (the public address
    // could not be looked up when an account without IP was sent).
    Text address;
    std::int64_t time = 0;  // seconds since 1970-01-01 UTC

    bool operator==(const Confirmation&) const = default;
};

using UpdateState = std::vector<Confirmation>;

// The state file that belongs to an account file: in the same folder.
Text stateFilePathFor(const Text& accountFilePath);

// The file's content. A confirmation with a field that holds a separator or a line end cannot be
// written truthfully; it is left out, so its account is simply sent next time.
Text updateStateText(const UpdateState& state);
// The confirmations of a content as updateStateText writes it; nothing at all for anything else
// (another version, a cut or damaged file), which makes every account be sent.
UpdateState parseUpdateState(const Text& text);

// Nothing for a missing, unreadable or damaged file.
UpdateState readUpdateState(const Text& path);
// Replaces the file as a whole (readable by its owner only when new); false when it failed.
bool writeUpdateState(const Text& path, const UpdateState& state);

// The confirmation of the account named by domain and user name, if the state holds one.
std::optional<Confirmation> confirmationOf(const UpdateState& state, const Text& domain,
                                           const Text& userName);

// Whether an account must be sent: always when forced; else when there is no confirmation, when
// the address its record should hold is unknown (nullopt) or differs from the confirmed one, or
// when the confirmation is older than its lifetime or lies in the future (a clock set back).
bool needsRequest(const std::optional<Confirmation>& confirmed, const std::optional<Text>& target,
                  std::int64_t now, bool force);

// The public address in an IP-echo answer: the answer without surrounding blanks and line ends,
// when what remains looks like an IPv4 or IPv6 address; nullopt for anything else.
std::optional<Text> publicAddressIn(const Text& echoAnswer);

}  // namespace quorvel
