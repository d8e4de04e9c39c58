// Saves on Linux: through a copy beside the file that a kill never leaves behind, or, where the
// folder takes no copy, by rewriting the file in place; and why a save failed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/linux/file_paths.h"

namespace quorvel {

using posix_files::folderOf;
using posix_files::kCopyMark;
using posix_files::mayReplace;
using posix_files::resolveLink;

namespace {

// The file holds passwords in clear text: whatever mode it had, a save leaves it to its owner.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

bool writeAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// An open copy beside the file, locked for as long as this save runs so that no start-up of
// another instance takes it for a leftover. `name` is empty while the copy has no name yet.
struct Copy {
    int fd = -1;
    Text name;
};

// A copy without a name (O_TMPFILE): a save killed while writing it leaves nothing behind.
Copy unnamedCopy(const Text& path) {
    const int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kOwnerOnly);
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return {};
    }
    return {fd, {}};
}

// A named copy, for file systems without unnamed files. A start-up that removes it between its
// creation and its lock leaves it without a link; then another one is made.
Copy namedCopy(const Text& path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Text name = path + kCopyMark + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return {};
        }
        struct stat info {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            return {fd, name};
        }
        ::close(fd);
    }
    errno = EEXIST;
    return {};
}

// Gives an unnamed copy a name beside the file, so that it can be renamed over it.
bool nameCopy(Copy& copy, const Text& path) {
    const Text source = "/proc/self/fd/" + std::to_string(copy.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Text name =
            path + kCopyMark + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            copy.name = name;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Writes the content into the copy with the file's owner, for that owner only, and flushes it to
// the disk.
bool fillCopy(int fd, const Bytes& bytes, const struct stat* existing) {
    if (!writeAll(fd, bytes)) {
        return false;
    }
    if (existing != nullptr) {
        // Keep the owner of a file that root saves on a user's behalf; failing that is harmless.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
    }
    return ::fchmod(fd, kOwnerOnly) == 0 && ::fsync(fd) == 0;
}

// Gives the copy the file's place; a copy that cannot take it is removed.
bool moveIntoPlace(const Copy& copy, const Text& path) {
    const bool moved = ::rename(copy.name.c_str(), path.c_str()) == 0;
    if (!moved) {
        ::unlink(copy.name.c_str());
    }
    return ::close(copy.fd) == 0 && moved;  // the lock ends once the copy has its final name
}

// The save through a copy: true when the file was replaced. `noCopy` tells that no copy could be
// made because the folder may not be written.
bool replaceThroughCopy(const Text& path, const Bytes& bytes, const struct stat* existing,
                        bool& noCopy) {
    Copy copy = unnamedCopy(path);
    if (copy.fd >= 0) {
        const bool filled = fillCopy(copy.fd, bytes, existing);
        if (filled && nameCopy(copy, path)) {
            return moveIntoPlace(copy, path);
        }
        ::close(copy.fd);
        if (!filled) {
            return false;
        }
        // Naming it needs /proc; without it the named copy below does the work.
    }
    copy = namedCopy(path);
    if (copy.fd < 0) {
        noCopy = errno == EACCES || errno == EPERM;
        return false;
    }
    if (!fillCopy(copy.fd, bytes, existing)) {
        ::unlink(copy.name.c_str());
        ::close(copy.fd);
        return false;
    }
    return moveIntoPlace(copy, path);
}

// The save where no copy can be made beside the file: the file itself is rewritten. Its space is
// reserved first, so a full disk stops the save before a byte of the old content is lost, and it
// is cut to the new length only after the new content is written.
bool rewriteInPlace(const Text& path, const Bytes& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    // Others lose their access before the passwords are written; only the owner (or root) may
    // change the mode, and a file of another user is still saved, as its mode allows.
    if (::fchmod(fd, kOwnerOnly) != 0 && errno != EPERM) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<off_t>(bytes.size());
    bool written = bytes.empty() || ::fallocate(fd, 0, 0, size) == 0 || errno == EOPNOTSUPP;
    written = written && writeAll(fd, bytes) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

bool isLink(const Text& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The failure that errno tells of, for a save that went wrong after its checks.
WriteFailure failureOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return WriteFailure::DiskFull;
        case EROFS:
            return WriteFailure::ReadOnly;
        case EACCES:
        case EPERM:
            return WriteFailure::NoPermission;
        default:
            return WriteFailure::Other;
    }
}

// Why a file that exists may not be replaced.
WriteFailure refusalOf(const Text& path, const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return WriteFailure::NotAFile;
    }
    if ((info.st_mode & S_IWUSR) == 0) {
        return WriteFailure::ReadOnly;
    }
    struct statvfs mount {};
    if (::statvfs(path.c_str(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0) {
        return WriteFailure::ReadOnly;
    }
    return WriteFailure::NoPermission;
}

}  // namespace

WriteFailure replaceFileContent(const Text& requestedPath, const Bytes& bytes) {
    const Text path = resolveLink(requestedPath);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && isLink(requestedPath)) {
        // A link whose file is missing: a file put in its place would leave the link's target,
        // where the user meant the accounts to be, for ever behind.
        return WriteFailure::BrokenLink;
    }
    if (exists && !mayReplace(path, existing)) {
        return refusalOf(path, existing);
    }
    bool noCopy = false;
    errno = 0;
    if (replaceThroughCopy(path, bytes, exists ? &existing : nullptr, noCopy)) {
        return WriteFailure::None;
    }
    const int copyError = errno;
    if (exists && noCopy) {
        errno = 0;
        return rewriteInPlace(path, bytes) ? WriteFailure::None : failureOfErrno(errno);
    }
    return failureOfErrno(copyError);
}

bool saveWouldSucceed(const Text& requestedPath) {
    const Text path = resolveLink(requestedPath);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return mayReplace(path, info);  // a folder that takes no copy still lets it be rewritten
    }
    // No file yet: the save would create one, so creating one is the test.
    Text probe = path + kCopyMark + "XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace quorvel
