// The watch's lock file, named as the window's claim is but for the watch, and held with flock.
#include "platform/linux/watch_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (problem != nullptr) {
            *problem = "无法创建 " + lockFile + ": " + std::strerror(errno);
        }
        return WatchClaim::NotPossible;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) {
            return WatchClaim::HeldByAnother;
        }
        if (problem != nullptr) {
            *problem = "无法锁定 " + lockFile + ": " + std::strerror(why);
        }
        return WatchClaim::NotPossible;
    }
    // Left open on purpose: the lock lasts as long as the process.
    return WatchClaim::Taken;
}

}  // namespace quorvel
