// Taking the state's lock: a try, then a stop-aware sleep between tries while another holds it.
#include "ddns/state_lock.h"

#include <condition_variable>
#include <mutex>

#include "platform/file_system.h"

namespace quorvel {

Text stateLockPathFor(const Text& stateFilePath) {
    const Text folder = directoryOf(stateFilePath);
    if (folder.empty() && stateFilePath.find(kPathSeparator) == Text::npos) {
        return kStateLockFileName;  // a state file named without a folder: the current one
    }
    return folder + kPathSeparator + kStateLockFileName;
}

StateLockWait takeStateLock(FileLock& lock, std::stop_token stop, std::chrono::milliseconds retry) {
    std::mutex sleeper;
    std::condition_variable_any woken;  // notified by nothing: it only sleeps until a stop
    for (;;) {
        switch (lock.tryTake()) {
            case LockAttempt::Taken:
                return StateLockWait::Held;
            case LockAttempt::Unavailable:
                return StateLockWait::Unavailable;
            case LockAttempt::HeldByOther:
                break;
        }
        std::unique_lock asleep(sleeper);
        woken.wait_for(asleep, stop, retry, [] { return false; });
        if (stop.stop_requested()) {
            lock.release();
            return StateLockWait::Stopped;
        }
    }
}

}  // namespace quorvel
