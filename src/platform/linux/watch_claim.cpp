// The watch's lock file, named as the window's claim is but for the watch, and held as the state's
// lock is.
#include "platform/linux/watch_claim.h"

#include <memory>
#include <vector>

#include "platform/file_lock.h"
#include "platform/linux/window_claim_files.h"

namespace quorvel {

WatchClaim claimWatch(const Text& accountFile, Text* problem) {
    const Text folder = windowClaimFolder(problem);
    if (folder.empty()) {
        return WatchClaim::NotPossible;
    }
    // The window's key names the file the same way for every path to it; the watch's lock has a
    // name of its own beside the window's.
    const Text windowKey = windowClaimKey(folder, accountFile);
    const Text marker = "/quorvel-window-";
    const std::size_t at = windowKey.rfind(marker);
    const Text lockFile =
        folder + "/quorvel-watch-" + windowKey.substr(at + marker.size()) + ".lock";
    // Kept until the process ends, which lets the lock go however it ends.
    static std::vector<std::unique_ptr<FileLock>> claims;
    auto claim = std::make_unique<FileLock>(lockFile);
    switch (claim->tryTake()) {
        case LockAttempt::Taken:
            claims.push_back(std::move(claim));
            return WatchClaim::Taken;
        case LockAttempt::HeldByOther:
            return WatchClaim::HeldByAnother;
        case LockAttempt::Unavailable:
            break;
    }
    if (problem != nullptr) {
        *problem = "无法创建或锁定 " + lockFile;
    }
    return WatchClaim::NotPossible;
}

}  // namespace quorvel
