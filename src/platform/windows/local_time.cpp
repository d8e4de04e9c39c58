// The local time zone's offset on Windows: the C runtime's local time read back as if it were UTC.
#include "platform/local_time.h"

#include <ctime>

namespace quorvel {

std::int64_t localOffsetSecondsAt(std::int64_t utcSeconds) {
    const auto moment = static_cast<__time64_t>(utcSeconds);
    std::tm local{};
    if (_localtime64_s(&local, &moment) != 0) {
        return 0;
    }
    const __time64_t asIfUtc = _mkgmtime64(&local);
    return asIfUtc == -1 ? 0 : static_cast<std::int64_t>(asIfUtc - moment);
}

}  // namespace quorvel
