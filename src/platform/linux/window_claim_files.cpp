// The claim's folder and names, and the look at its lock, with POSIX calls alone.
#include "platform/linux/window_claim_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace quorvel {

namespace {

// The file as one path: its own link and its folder's links followed, the folder absolute.
Text canonicalPath(const Text& path) {
    if (char* whole = ::realpath(path.c_str(), nullptr)) {
        Text resolved = whole;
        std::free(whole);
        return resolved;
    }
    const std::size_t slash = path.rfind('/');
    const Text folder = slash == Text::npos ? Text(".")
                        : slash == 0        ? Text("/")
                                            : path.substr(0, slash);
    const Text name = slash == Text::npos ? path : path.substr(slash + 1);
    if (char* resolved = ::realpath(folder.c_str(), nullptr)) {
        Text canonical = resolved;
        std::free(resolved);
        return (canonical == "/" ? Text() : canonical) + "/" + name;
    }
    return path;
}

// Why the folder may not hold the claim, empty when it may: in a folder that another user may
// write (or swap for a link), a lock planted there would keep every window from opening.
Text folderProblem(const Text& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return "无法创建文件夹 " + folder;
    }
    if (S_ISLNK(info.st_mode)) {
        return folder + " 是符号链接";
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " 不是文件夹";
    }
    if (info.st_uid != ::geteuid()) {
        return "文件夹 " + folder + " 属于其他用户";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "其他用户可以写入文件夹 " + folder;
    }
    return {};
}

// The system's temporary folder as the window's toolkit names it: $TMPDIR without the separators
// that end it, else /tmp.
Text temporaryFolder() {
    const char* variable = std::getenv("TMPDIR");
    Text folder = variable != nullptr ? variable : "";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder.empty() ? Text("/tmp") : folder;
}

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::uint32_t rotateRight(std::uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

void compressBlock(std::array<std::uint32_t, 8>& state, const unsigned char* block) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) {
        w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 |
               static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::array<std::uint32_t, 8> v = state;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 =
            rotateRight(v[4], 6) ^ rotateRight(v[4], 11) ^ rotateRight(v[4], 25);
        const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + s1 + choice + kRoundConstants[i] + w[i];
        const std::uint32_t s0 =
            rotateRight(v[0], 2) ^ rotateRight(v[0], 13) ^ rotateRight(v[0], 22);
        const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        const std::uint32_t t2 = s0 + majority;
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (int i = 0; i < 8; ++i) {
        state[i] += v[i];
    }
}

}  // namespace

Text sha256Hex(const Text& bytes) {
    std::array<std::uint32_t, 8> state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string padded = bytes;
    padded.push_back(static_cast<char>(0x80));
    while (padded.size() % 64 != 56) {
        padded.push_back('\0');
    }
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8) {
        padded.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    for (std::size_t at = 0; at < padded.size(); at += 64) {
        compressBlock(state, reinterpret_cast<const unsigned char*>(padded.data() + at));
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    Text hex;
    for (const std::uint32_t word : state) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            hex.push_back(kDigits[(word >> shift) & 0xF]);
        }
    }
    return hex;
}

Text windowClaimFolder(Text* problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && folderProblem(runtime).empty()) {
        return runtime;
    }
    // The shared temporary folder itself is open to every user: the claim goes into a folder of
    // the user's own inside it.
    const Text own = temporaryFolder() + "/quorvel-" + std::to_string(::geteuid());
    ::mkdir(own.c_str(), S_IRWXU);  // one that is there already is judged as it is
    const Text why = folderProblem(own);
    if (!why.empty()) {
        if (problem != nullptr) {
            *problem = why;
        }
        return {};
    }
    return own;
}

Text windowClaimKey(const Text& folder, const Text& accountFile) {
    // The user's id keeps two users' claims apart in a shared temporary folder; the socket's
    // path stays well within the 108 bytes that a local socket's name may take.
    return folder + "/quorvel-window-" + std::to_string(::getuid()) + "-" +
           sha256Hex(canonicalPath(accountFile)).substr(0, 24);
}

bool windowClaimLockHeld(const Text& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;  // no lock: no window
    }
    // Taken for a moment only: a window that starts meanwhile finds its lock file in place, judges
    // it by the process that wrote it, and replaces it as a dead one's.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace quorvel
