// The user's time zone, as the system knows it: the one fact about local time that the portable
// core cannot find by itself. The core formats the times; each platform gives only the offset.
#pragma once

#include <cstdint>

namespace quorvel {

// Seconds east of UTC of the local time zone at the moment given in seconds since 1970-01-01 UTC
// (daylight saving time included where it is in force then).
std::int64_t localOffsetSecondsAt(std::int64_t utcSeconds);

}  // namespace quorvel
