// File access on Linux: the executable's directory, bounded reads that never block, and saves
// through a copy beside the file that a kill never leaves behind.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace quorvel {

namespace {

// The copies that saves write beside the file are named after it with this mark, so that the
// start-up can tell a copy left by a killed save from the user's own files.
constexpr char kCopyMark[] = ".quorvel-save-";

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

// The folder that holds the file, as a path that can be opened.
Text folderOf(const Text& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == Text::npos) {
        return ".";
    }
    return slash == 0 ? Text("/") : path.substr(0, slash);
}

// A link to the account file is followed, so the file it names is replaced, not the link.
Text resolveLink(const Text& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    Text target = resolved;
    std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath hands out malloc'd memory
    return target;
}

// A file without write permission is read-only to us, as it would be to any editor; the check on
// the mode bits holds for root too, to whom access() grants everything.
bool mayReplace(const Text& path, const struct stat& info) {
    return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

// An open copy beside the file, locked for as long as this save runs so that no start-up of
// another instance takes it for a leftover. `name` is empty while the copy has no name yet.
struct Copy {
    int fd = -1;
    Text name;
};

// A copy without a name (O_TMPFILE): a save killed while writing it leaves nothing behind.
Copy unnamedCopy(const Text& path, mode_t mode) {
    const int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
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

// Writes the content into the copy with the file's mode and owner, and flushes it to the disk.
bool fillCopy(int fd, const Bytes& bytes, mode_t mode, const struct stat* existing) {
    bool written = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    if (written && existing != nullptr) {
        // Keep the owner of a file that root saves on a user's behalf; failing that is harmless.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
    }
    return written && ::fsync(fd) == 0;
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
bool replaceThroughCopy(const Text& path, const Bytes& bytes, mode_t mode,
                        const struct stat* existing, bool& noCopy) {
    Copy copy = unnamedCopy(path, mode);
    if (copy.fd >= 0) {
        const bool filled = fillCopy(copy.fd, bytes, mode, existing);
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
    if (!fillCopy(copy.fd, bytes, mode, existing)) {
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
    const auto size = static_cast<off_t>(bytes.size());
    bool written = bytes.empty() || ::fallocate(fd, 0, 0, size) == 0 || errno == EOPNOTSUPP;
    written = written && writeAll(fd, bytes) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

// The folders that hold installed programs: the package manager's, never the program's to write.
bool holdsInstalledPrograms(const Text& folder) {
    for (const char* root : {"/usr", "/bin", "/sbin", "/opt", "/snap"}) {
        const Text prefix = root;
        if (folder == prefix || folder.starts_with(prefix + "/")) {
            return true;
        }
    }
    return false;
}

// The base of the user's settings as the XDG base directories define it: $XDG_CONFIG_HOME, which
// counts only as an absolute path, else .config in the home folder.
Text configHome() {
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    if (configured != nullptr && configured[0] == '/') {
        return configured;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = ::getpwuid(::geteuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return Text(home) + "/.config";
}

// Removes a leftover copy unless a running save holds its lock, and only while its name still
// leads to the file that was checked.
void removeIfUnlocked(const Text& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.c_str(), &named) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
        ::unlink(name.c_str());
    }
    ::close(fd);
}

}  // namespace

Text runDirectory() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) {
        return {};
    }
    return directoryOf(Text(path, static_cast<std::size_t>(n)));
}

// In GBK no second byte is 0x2F, so the last "/" is always a separator.
Text directoryOf(const Text& path) {
    const std::size_t slash = path.rfind('/');
    return slash == Text::npos ? Text() : path.substr(0, slash);
}

bool setCurrentDirectory(const Text& directory) {
    return ::chdir(directory.empty() ? "/" : directory.c_str()) == 0;
}

// Root passes every access check, so the owner's write bit counts too, as it does for files.
bool mayCreateFilesIn(const Text& folder) {
    const Text path = folder.empty() ? Text("/") : folder;
    struct stat info {};
    struct statvfs mount {};
    return !holdsInstalledPrograms(path) && ::stat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode) && (info.st_mode & S_IWUSR) != 0 &&
           ::access(path.c_str(), W_OK) == 0 && ::statvfs(path.c_str(), &mount) == 0 &&
           (mount.f_flag & ST_RDONLY) == 0;
}

bool mayRewrite(const Text& requestedPath) {
    const Text path = resolveLink(requestedPath);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && mayReplace(path, info);
}

Text userConfigFolder() {
    const Text base = configHome();
    return base.empty() ? Text() : base + "/quorvel";
}

// The folders above are made as the XDG base directories ask: for their owner only.
bool makeOwnFolder(const Text& folder) {
    if (folder.empty() || folder.front() != '/') {
        return false;
    }
    for (std::size_t slash = folder.find('/', 1); slash != Text::npos;
         slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), S_IRWXU);  // one that is there already stays
    }
    ::mkdir(folder.c_str(), S_IRWXU);
    return mayCreateFilesIn(folder);
}

FileContent readWholeFile(const Text& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {{}, errno == ENOENT};  // no file at all is a file read completely
    }
    FileContent content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        content = readUpToTextEnd([fd](char* chunk, std::size_t size) -> long {
            for (;;) {
                const ssize_t n = ::read(fd, chunk, size);
                if (n >= 0 || errno != EINTR) {
                    return static_cast<long>(n);
                }
            }
        });
    }
    ::close(fd);
    return content;
}

namespace {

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
    if (exists && !mayReplace(path, existing)) {
        return refusalOf(path, existing);
    }
    // The file holds passwords in clear text: a new one is for its owner only.
    const mode_t mode = exists ? existing.st_mode & 07777 : S_IRUSR | S_IWUSR;
    bool noCopy = false;
    errno = 0;
    if (replaceThroughCopy(path, bytes, mode, exists ? &existing : nullptr, noCopy)) {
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

bool pathExists(const Text& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A link is judged by the file it names, as the save judges it, and is itself what goes.
bool deleteFile(const Text& requestedPath) {
    const Text path = resolveLink(requestedPath);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !mayReplace(path, info)) {
        return false;
    }
    return ::unlink(requestedPath.c_str()) == 0;
}

void removeLeftoverCopies(const Text& path) {
    const Text folder = folderOf(path);
    const Text prefix = path.substr(path.rfind('/') + 1) + kCopyMark;  // npos + 1 is 0
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const Text name = entry->d_name;
        if (name.starts_with(prefix)) {
            removeIfUnlocked(folder + "/" + name);
        }
    }
    ::closedir(listing);
}

}  // namespace quorvel
