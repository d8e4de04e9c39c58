// What the window tells the user about peizhi.ini: why its changes will not be saved, that it
// will be converted, why a save failed, and the question before every account goes.
#pragma once

#include <vector>

#include "accounts/account_entry.h"
#include "accounts/file_encoding.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kClearTitle[] = "清空";
inline constexpr char kSaveFailedTitle[] = "保存失败";
inline constexpr char kChangedFileTitle[] = "帐号文件已被改变";

// At start: the file exists but was not read completely; the reason, where known (see
// incompleteReason), follows its name in brackets.
Text unreadFileMessage(const Text& accountFile, const Text& reason = {});
// At start: no save of the file can succeed (a read-only file or folder).
Text unsavableFileMessage(const Text& accountFile);
// At start: the file is in a Unicode encoding and will be saved in GBK, its original kept.
Text conversionMessage(const Text& accountFile, FileEncoding encoding, const Text& backupPath);
// At close: the save failed, and why; the box asks to retry or to close without saving.
Text saveFailedMessage(const Text& accountFile, WriteFailure failure);
// The same for standard error, on one line.
Text saveFailedLine(const Text& accountFile, WriteFailure failure);
// At close: something other than this window changed, replaced, deleted or put the file since the
// window read, saved or cleared it; the box asks whether the list overwrites it (Yes) or the file
// stays as it is and the window closes without saving (No, the default).
Text changedFileQuestion(const Text& accountFile);
// The same for standard error, when no one can be asked and the file stays.
Text changedFileLine(const Text& accountFile);
// Before "清空" clears the list; the file goes with the accounts, and so do the backups that
// conversions made of it (named one by one), unless the file must stay as it is.
Text clearQuestion(const Text& accountFile, bool fileGoes, const std::vector<Text>& backups = {});

}  // namespace quorvel
