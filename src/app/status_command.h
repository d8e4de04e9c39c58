// "quorvel --status": what the records of the runs without a window say of each account of
// peizhi.ini, read without sending a request or writing a file, and whether every account stands
// as the next run would leave it.
#pragma once

#include <cstdint>

#include "app/headless_update.h"
#include "platform/text.h"

namespace quorvel {

// "YYYY-MM-DD HH:MM" of the moment (seconds since 1970-01-01 UTC) in a time zone that many seconds
// east of UTC.
Text localTimeText(std::int64_t utcSeconds, std::int64_t offsetSeconds);

// One line per account: domain, user name, and its record's word (confirmed address and when,
// held and why, paused until when, never sent). Exit code 0 when every account is confirmed for
// what it is now (its IP cell, if it has one) and neither held nor paused nor due to be sent by
// age; 1 otherwise, for no account, for an account file that cannot be read, and for a state
// file that cannot be used (its accounts are then shown as never sent).
int runStatus(const HeadlessSettings& settings, HeadlessOutput& output);

}  // namespace quorvel
