// peizhi.ini: the file that keeps columns 0 to 3 of the account list between runs.
// One line per row ended by CR LF (LF or CR alone is read too), four fields separated by "|", no
// escaping, no byte-order mark; fields after the fourth are kept for their row.
#pragma once

#include <vector>

#include "accounts/account_file_change.h"
#include "accounts/account_lines.h"
#include "accounts/account_list.h"
#include "accounts/account_row.h"
#include "accounts/file_encoding.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kAccountFileName[] = "peizhi.ini";

// Which copy of the program runs, as the build made it: a portable copy (a build folder, a folder
// the user unpacked it into), the copy that an install put in place, or a standalone program that
// its user put wherever they like (the Windows build: a folder of their own or Program Files).
enum class ProgramCopy { Portable, Installed, Standalone };

// The folder of the account file and of the other files kept beside it.
struct FilesFolder {
    Text folder;
    // False when the files cannot be kept there: the settings folder of an installed copy could
    // not be made or written, or there is no home folder to put it in (then `folder` is empty).
    bool usable = false;
    // The account file beside a standalone program that the program may read but not replace:
    // the accounts are read from it until the first save puts them into `folder`. Empty
    // otherwise.
    Text readOnlySource;
};

// A portable copy keeps its files beside itself. An installed one keeps them in the user's
// settings folder, made for its owner when missing, and never in the program's folder, whoever
// runs it: that folder belongs to the package manager. A standalone program keeps them beside
// itself where a save there would succeed (found by trying), else in the user's settings folder;
// its account file beside it is read until the settings folder holds one.
// A look (--help, --status) finds the same folder without making it or trying a file in it.
enum class FolderSearch { MayMake, LookOnly };
FilesFolder filesFolderFor(const Text& programFolder, ProgramCopy copy,
                           FolderSearch search = FolderSearch::MayMake);

// The copy that this process is; the entry sets it once at start, before any file is used.
void setProgramCopy(ProgramCopy copy);
ProgramCopy programCopy();

// filesFolderFor of runDirectory and this copy.
FilesFolder filesFolder(FolderSearch search = FolderSearch::MayMake);
// The account file in the folder, where the accounts are saved; empty when the folder is not known
// at all.
Text accountFileIn(const FilesFolder& files);
// Where the accounts are read from: the read-only source, or the account file in the folder.
Text accountSourceIn(const FilesFolder& files);
// accountFileIn(filesFolder()).
Text accountFilePath();

// What a user is told when the files cannot be kept: the folder and why.
Text unusableFolderMessage(const FilesFolder& files);
// What a user is told when the accounts are read from a file that cannot be replaced and saved in
// the settings folder.
Text movedFileMessage(const FilesFolder& files);

// Cuts text at every delimiter, stepping over two-byte characters. An empty text gives no segment;
// a final delimiter gives no empty last segment; adjacent delimiters give an empty one. An empty
// delimiter cuts nothing.
std::vector<Text> splitText(const Text& text, const Text& delimiter);

// A line of the file that holds no account (fewer than three fields): kept as it is and written
// back at each save, after as many accounts as came before it in the file.
struct KeptLine {
    int accountsBefore = 0;
    Text line;
};

// What a load learnt of the file, which its saves need.
struct AccountFileState {
    // Whether the file was read completely (see FileContent); one that was not must not be
    // replaced. A file that holds a zero character (a zero byte; a zero unit in UTF-16) counts as
    // not read completely too: no text file holds one, and its accounts after it would be lost.
    bool complete = true;
    bool holdsZeroCharacter = false;
    // The file is larger than any account file and was refused by its size, unread.
    bool tooLarge = false;
    // Why the system did not let the file be read, in its words (see FileContent).
    Text systemReason;
    // The encoding the file arrived in. A file in another encoding than GBK is saved in GBK, after
    // its original content is kept in backupPath.
    FileEncoding encoding = FileEncoding::Gbk;
    Bytes original;
    Text backupPath;
    std::vector<KeptLine> keptLines;
    // The fields after the IP of each line that had more than four, with its row.
    std::vector<ExtraFields> extraFields;
    // The file as the load read it (the bytes as they arrived, before any conversion) or as the
    // last save wrote it: what a later save may replace without asking.
    FileFingerprint onDisk;
};

// Why the file was not read completely, in words for the user: the program's own (a zero byte, a
// size no account file has) or the system's (no right to read it, a folder, ...); empty when
// neither knows.
Text incompleteReason(const AccountFileState& state);

// Appends one row per line of the file's text (see fileText; lines as fileLines cuts them). A line
// with more than four fields is an account whose IP is its fourth field; what follows goes into
// the state's extraFields. Lines with fewer than three fields are kept aside, empty lines dropped.
// A list that refuses a row ends the load, which then counts as incomplete. First removes the
// copies that killed saves left beside the file.
AccountFileState loadAccountFile(AccountList& list, const Text& filePath);
// loadAccountFile, telling only whether the file was read completely.
bool loadAccounts(AccountList& list, const Text& filePath);
// The file's content for the list as it stands: columns 0 to 3 of every row, each followed by the
// extra fields it came with (see ExtraFieldsMatcher), with the kept lines in their places.
Text accountFileText(AccountList& list, const std::vector<KeptLine>& keptLines = {},
                     const std::vector<ExtraFields>& extraFields = {});
// Replaces the file with the list, its rows' extra fields and the kept lines. A file that arrived
// in another encoding is first copied as it was to its backup path; once saved it is GBK, and the
// state says so, and holds the fingerprint of what was written. A failed write keeps the previous
// file and tells why.
WriteFailure saveAccountFile(AccountList& list, const Text& filePath, AccountFileState& state);
// saveAccountFile for a GBK file without kept lines or extra fields; a failed write is not
// reported.
void saveAccounts(AccountList& list, const Text& filePath);

// The first of peizhi.ini.bak, peizhi.ini.2.bak, ... beside the file that does not exist yet.
Text freeBackupPath(const Text& filePath);

}  // namespace quorvel
