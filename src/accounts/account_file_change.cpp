// Fingerprints of peizhi.ini and the search for its conversion backups.
#include "accounts/account_file_change.h"

#include <algorithm>

namespace quorvel {

namespace {

// FNV-1a, 64 bits: spread well enough that an edit, which also changes the size more often than
// not, never goes unnoticed by chance in practice, and fast enough for a file of the read limit.
constexpr std::uint64_t kDigestStart = 14695981039346656037ull;
constexpr std::uint64_t kDigestPrime = 1099511628211ull;

bool isDigits(const Text& text) {
    if (text.empty() || text[0] == '0') {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Names compare as the platform's file system compares them: Windows' without regard to the case
// of ASCII letters.
bool sameName(const Text& a, const Text& b) {
    return kPathSeparator == '\\' ? equalIgnoringAsciiCase(a, b) : a == b;
}

// Whether the name is the file's name followed by ".bak" or ".<n>.bak" with n of 2 or more.
bool isBackupName(const Text& name, const Text& fileName) {
    constexpr char kBackupEnd[] = ".bak";
    const std::size_t endLength = sizeof kBackupEnd - 1;
    if (name.size() < fileName.size() + endLength ||
        !sameName(name.substr(0, fileName.size()), fileName) ||
        !sameName(name.substr(name.size() - endLength), kBackupEnd)) {
        return false;
    }
    const Text between = name.substr(fileName.size(), name.size() - endLength - fileName.size());
    if (between.empty()) {
        return true;
    }
    return between.size() >= 2 && between[0] == '.' && isDigits(between.substr(1)) &&
           between != ".1";
}

}  // namespace

FileFingerprint fingerprintOf(const Bytes& bytes) {
    std::uint64_t digest = kDigestStart;
    for (const char byte : bytes) {
        digest = (digest ^ static_cast<unsigned char>(byte)) * kDigestPrime;
    }
    return {FileFingerprint::Kind::Read, bytes.size(), digest};
}

FileFingerprint fingerprintOfRead(const Text& path, const FileContent& content) {
    if (!content.complete) {
        return {FileFingerprint::Kind::Unreadable};
    }
    // No file at all reads as an empty one; only an empty read needs the second look.
    if (content.bytes.empty() && !pathExists(path)) {
        return {FileFingerprint::Kind::Missing};
    }
    return fingerprintOf(content.bytes);
}

FileFingerprint fingerprintOfFile(const Text& path) {
    return fingerprintOfRead(path, readWholeFile(path));
}

bool sameContent(const FileFingerprint& a, const FileFingerprint& b) {
    if (a.kind != b.kind || a.kind == FileFingerprint::Kind::Unreadable) {
        return false;
    }
    return a.kind == FileFingerprint::Kind::Missing || (a.size == b.size && a.digest == b.digest);
}

std::vector<Text> conversionBackupsOf(const Text& filePath) {
    const std::size_t cut = filePath.rfind(kPathSeparator);
    const Text folder = cut == Text::npos ? Text() : filePath.substr(0, cut + 1);
    const Text fileName = cut == Text::npos ? filePath : filePath.substr(cut + 1);
    std::vector<Text> backups;
    for (const Text& name : namesBeginningWith(filePath)) {
        if (isBackupName(name, fileName)) {
            backups.push_back(folder + name);
        }
    }
    // In the order the conversions made them: <file>.bak, <file>.2.bak, ... <file>.10.bak.
    std::sort(backups.begin(), backups.end(), [](const Text& a, const Text& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return backups;
}

}  // namespace quorvel
