// File access as the program needs it; each platform implements these in its own folder.
#pragma once

#include <functional>
#include <vector>

#include "platform/text.h"

namespace quorvel {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The directory that holds the running executable, without a trailing separator.
Text runDirectory();
// A path cut before its last separator; empty for a file in the root folder.
Text directoryOf(const Text& path);
bool setCurrentDirectory(const Text& directory);

// Whether the program may create its own files in the folder. An installed copy's folder is not
// such a place even where the user could write it: the package manager owns it.
bool mayCreateFilesIn(const Text& folder);
// Whether the file exists and writeWholeFile would replace it, once no other program holds it
// open.
bool mayRewrite(const Text& path);
// The folder for the program's files among the user's settings; empty where the platform keeps
// them beside the program, or where no home folder is known. Nothing is made.
Text userConfigFolder();
// Makes the folder, and any missing folder above it, for their owner only; true when it is there
// and may take the program's files.
bool makeOwnFolder(const Text& folder);

// What a read found: the bytes, and whether they are all the file holds.
struct FileContent {
    Bytes bytes;
    // True when the file was read up to its end, and when there is no file at all. False when the
    // file exists but was not read completely: no right to read it, held open by another program,
    // not a regular file (a FIFO would block the reader for ever), a read error, larger than the
    // read's limit, or holding a zero code unit (two zero bytes at an even offset, which no text
    // holds, in GBK as in UTF-16), where the read stops.
    bool complete = false;
    // The file is larger than the read's limit: it was refused by its size, and nothing of it read.
    bool tooLarge = false;
    // Why the system refused the file or its read (no right to read it, a folder, held open by
    // another program), in the system's words; empty when it was read, and when the program
    // stopped the read itself (its size, a zero code unit).
    Text systemReason;
};

// More than any account file holds; a larger file is not read, so it cannot exhaust the memory.
inline constexpr std::size_t kReadLimit = std::size_t{64} << 20;

// Reads with readChunk (which gives the count of bytes it read, 0 at the end, -1 on an error) up
// to the end, or up to and including the first zero code unit, or the limit (a file that grows
// past it while it is read); the platforms' readWholeFile use it once they have refused a file
// larger than the limit.
FileContent readUpToTextEnd(const std::function<long(char*, std::size_t)>& readChunk,
                            std::size_t limit = kReadLimit);

// Reads the file up to its end or its first zero code unit; never waits for a writer. A file
// larger than the limit is refused by its size before anything is read.
FileContent readWholeFile(const Text& path, std::size_t limit = kReadLimit);
// Why a file could not be written.
enum class WriteFailure {
    None,          // it was written
    ReadOnly,      // the file is read-only, or its file system is mounted read-only
    NotAFile,      // a folder, a FIFO, a device: nothing the program may replace
    NoPermission,  // the user may not write the file or its folder
    DiskFull,      // no space left, or the user's quota is used up
    BrokenLink,    // a symbolic link whose file does not exist: the link is not replaced
    Other,         // any other error of the system
};

// Replaces the file's content with the bytes. The new content is written to a copy beside the
// file that takes its place only when complete, so a failed write leaves the earlier file as it
// was. Where no copy can be made there (a folder the user may not write), the file itself is
// rewritten. A file that is read-only or not a regular file is not replaced, nor is a link whose
// file is missing. The file written is readable and writable by its owner only, whatever it was
// before, and keeps its owner where the process may set it. Gives why the file was not written,
// or WriteFailure::None.
WriteFailure replaceFileContent(const Text& path, const Bytes& bytes);
// Whether replaceFileContent wrote the file.
inline bool writeWholeFile(const Text& path, const Bytes& bytes) {
    return replaceFileContent(path, bytes) == WriteFailure::None;
}
// Whether a save of the file could be made now, found by trying where need be: the file may be
// replaced, or, where there is none, a file can be created (and is deleted again) in its folder.
bool saveWouldSucceed(const Text& path);
// Whether users other than the file's owner may read or write it; false where there is no
// regular file, and where the platform has no simple answer.
bool othersMayAccess(const Text& path);
// Whether anything (a file, a folder, a link) has this path.
bool pathExists(const Text& path);
// Deletes the file unless writeWholeFile would refuse to replace it.
bool deleteFile(const Text& path);
// The names (without their folder) of what the file's folder holds whose names begin with the
// file's name, as the platform matches names: on Windows without regard to case, and a match of a
// short 8.3 name counts too, so callers check the names they get. Empty where the folder cannot be
// listed.
std::vector<Text> namesBeginningWith(const Text& path);
// Removes the copies that saves killed half-way left beside the file; the copy of a save that is
// still running, in this or another process, is kept.
void removeLeftoverCopies(const Text& path);

}  // namespace quorvel
