// File access on Linux: the executable's directory, the user's settings folder, bounded reads that
// never block, and the removal of copies that killed saves left; file_save.cpp writes files.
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
#include <cstring>
#include <string>

#include "platform/linux/encoding.h"
#include "platform/linux/file_paths.h"

namespace quorvel {

namespace {

constexpr char kNotARegularFile[] = "不是普通文件";

// The system's words for the error, as the program's text; the C library's own language, since
// the headless program sets no locale.
Text systemErrorText(int error) {
    return convertEncoding("GBK", "UTF-8", std::strerror(error), "?");
}

}  // namespace

namespace posix_files {

Text folderOf(const Text& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == Text::npos) {
        return ".";
    }
    return slash == 0 ? Text("/") : path.substr(0, slash);
}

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

bool mayReplace(const Text& path, const struct stat& info) {
    return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

}  // namespace posix_files

using posix_files::folderOf;
using posix_files::kCopyMark;
using posix_files::mayReplace;
using posix_files::resolveLink;

namespace {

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

FileContent readWholeFile(const Text& path, std::size_t limit) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        // No file at all is a file read completely.
        return {{}, error == ENOENT, false, error == ENOENT ? Text() : systemErrorText(error)};
    }
    FileContent content;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        content.systemReason = systemErrorText(errno);
    } else if (S_ISDIR(info.st_mode)) {
        content.systemReason = systemErrorText(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        content.systemReason = kNotARegularFile;  // a FIFO or a device: the system has no error
    } else if (static_cast<std::size_t>(info.st_size) > limit) {
        content.tooLarge = true;  // refused by its size: not a byte of it is read
    } else {
        int readError = 0;
        content = readUpToTextEnd(
            [fd, &readError](char* chunk, std::size_t room) -> long {
                for (;;) {
                    const ssize_t n = ::read(fd, chunk, room);
                    if (n >= 0 || errno != EINTR) {
                        readError = n < 0 ? errno : 0;
                        return static_cast<long>(n);
                    }
                }
            },
            limit);
        if (readError != 0) {
            content.systemReason = systemErrorText(readError);
        }
    }
    ::close(fd);
    return content;
}

bool pathExists(const Text& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The group's bits count too: the group's other members are other users.
bool othersMayAccess(const Text& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0;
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

std::vector<Text> namesBeginningWith(const Text& path) {
    const Text prefix = path.substr(path.rfind('/') + 1);  // npos + 1 is 0
    std::vector<Text> names;
    DIR* listing = ::opendir(folderOf(path).c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const Text name = entry->d_name;
        if (name.starts_with(prefix)) {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    return names;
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
