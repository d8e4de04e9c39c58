// peizhi.ini: the file that keeps columns 0 to 3 of the account list between runs.
// One line per row ended by CR LF (LF alone is read too), four fields separated by "|", no
// escaping, no byte-order mark.
#pragma once

#include <vector>

#include "accounts/account_list.h"
#include "accounts/account_row.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kAccountFileName[] = "peizhi.ini";

// The folder of the account file (and of the other files kept beside it): the program's own
// folder, as long as the file can be saved there; otherwise the user's settings folder.
Text accountFolder(const Text& programFolder);
// accountFolder of runDirectory.
Text accountFolder();
// accountFolder, a separator, and the file name.
Text accountFilePath();

// Cuts text at every delimiter, stepping over two-byte characters. An empty text gives no segment;
// a final delimiter gives no empty last segment; adjacent delimiters give an empty one.
std::vector<Text> splitText(const Text& text, const Text& delimiter);

// Appends one row per line of the file; a line ends with LF or CR LF. Lines with fewer than three
// fields are skipped. First removes the copies that killed saves left beside the file. Returns
// whether the file was read completely (see FileContent); one that was not must not be replaced.
bool loadAccounts(AccountList& list, const Text& filePath);
// The file's content for the list as it stands: columns 0 to 3 of every row.
Text accountFileText(AccountList& list);
// Replaces the file with the list; a failed write keeps the previous file and is not reported.
void saveAccounts(AccountList& list, const Text& filePath);

}  // namespace quorvel
