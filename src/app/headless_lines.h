// What the headless run prints: its usage, and one line per account that says what happened to it
// and why, in words a user can act on. No line ever holds a user name or a password.
#pragma once

#include <cstdint>

#include "accounts/account_file.h"
#include "ddns/update_answer.h"
#include "ddns/update_state.h"
#include "platform/text.h"

namespace quorvel {

extern const char kUsage[];

// The line of an account that was confirmed before and needed no request.
inline constexpr char kStatusUnchanged[] = "IP未变化";

// Said by a front end that cannot watch yet, when asked to.
inline constexpr char kWatchUnavailableLine[] = "此版本尚不支持 --watch";

// "<domain> <the window's status text>", and for anything but a confirmation what later runs do
// about it, in brackets.
Text answerLine(const Text& domain, const UpdateAnswer& answer);
// The line of an account that was not sent: unchanged, held or paused (record says why).
Text plannedLine(const Text& domain, Plan plan, const AccountRecord& record, std::int64_t now);
// The line of an earlier row that a later one of the same domain and user name stands for; the
// later one is the account numbered laterAccount, counting from 1.
Text skippedLine(const Text& domain, std::size_t laterAccount);
// The help's last line: where this copy keeps its account file, by its full path.
Text accountFileHelpLine(const Text& accountFile);
// Said on the standard error when the account file could not be read completely, with why.
Text unreadAccountFileLine(const Text& accountFile, const AccountFileState& loaded);
// Said on the standard error when the account file holds no account.
Text noAccountLine(const Text& accountFile);
// Said on the standard error by --status when the state file is there but cannot be used.
Text unusableStateLine(const Text& stateFile);
// Said on the standard error when the state file could not be written.
Text stateNotSavedLine(const Text& stateFile);
// Said once on the standard error, before the accounts' lines, when users other than their owner
// may read or write the account file or the state file; empty when neither is so.
Text exposedFilesLine(const Text& accountFile, const Text& stateFile);

}  // namespace quorvel
