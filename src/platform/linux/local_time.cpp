// The local time zone's offset on POSIX systems: what localtime_r finds for TZ and the zone files.
#include "platform/local_time.h"

#include <ctime>

namespace quorvel {

std::int64_t localOffsetSecondsAt(std::int64_t utcSeconds) {
    const auto moment = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

}  // namespace quorvel
