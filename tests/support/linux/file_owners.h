// A file's status and mode, and the unprivileged user and group that tests hand files to.
#pragma once

#include <sys/stat.h>

#include <string>

namespace quorvel::test {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Zeroed when the file has none: the checks made on it then fail.
inline struct stat statOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

inline mode_t modeOf(const std::string& path) {
    return statOf(path).st_mode & 07777;
}

}  // namespace quorvel::test
