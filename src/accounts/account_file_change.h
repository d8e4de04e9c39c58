// What the window knows of peizhi.ini as it last read or wrote it, so that its close can tell a
// file that something else changed meanwhile; and the backups that conversions made of the file.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file_system.h"
#include "platform/text.h"

namespace quorvel {

// A file's bytes in brief: their count and a 64-bit digest, so that a file of the read limit is
// compared without being held twice. Kept only as long as the process runs, never written down.
struct FileFingerprint {
    enum class Kind {
        Missing,     // nothing has the path
        Read,        // read completely: size and digest hold
        Unreadable,  // there, but not read completely (see FileContent): unlike any other
    };
    Kind kind = Kind::Missing;
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
};

// The fingerprint of bytes that are the file's whole content.
FileFingerprint fingerprintOf(const Bytes& bytes);
// The fingerprint of what a read of the path found (an absent file reads as complete and empty).
FileFingerprint fingerprintOfRead(const Text& path, const FileContent& content);
// Reads the file, bounded as every read is, and gives its fingerprint.
FileFingerprint fingerprintOfFile(const Text& path);
// Whether two fingerprints stand for the same content: both missing, or both read with the same
// size and digest. A file that could not be read is the same as nothing, not even itself.
bool sameContent(const FileFingerprint& a, const FileFingerprint& b);

// The backups that a conversion made of the file beside it, as freeBackupPath names them:
// <file>.bak and <file>.<n>.bak for n from 2; no other file, however alike its name.
std::vector<Text> conversionBackupsOf(const Text& filePath);

}  // namespace quorvel
