// What the window tells the user about peizhi.ini: why its changes will not be saved, that it
// will be converted, why a save failed, and the question before every account goes.
#pragma once

#include "accounts/file_encoding.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace quorvel {

inline constexpr char kClearTitle[] = "清空";
inline constexpr char kSaveFailedTitle[] = "保存失败";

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
// Before "清空" clears the list; the file goes with the accounts unless it must stay as it is.
Text clearQuestion(const Text& accountFile, bool fileGoes);
// At "添加": the character, which GBK lacks, cannot be kept in the file.
Text nonGbkCharacterMessage(const Text& character);

}  // namespace quorvel
