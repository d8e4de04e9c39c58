// The texts of the boxes about peizhi.ini.
#include "ui/account_file_messages.h"

namespace quorvel {

namespace {

// Turns a save failure into the reason shown after the file name. None and Other fall through to
// the fallback text below, as would any value the switch does not name.
Text reasonOf(WriteFailure failure) {
    switch (failure) {
        case WriteFailure::ReadOnly:
            return "文件或磁盘是只读的";
        case WriteFailure::NotAFile:
            return "它不是普通文件";
        case WriteFailure::NoPermission:
            return "没有写入权限";
        case WriteFailure::DiskFull:
            return "磁盘已满";
        case WriteFailure::BrokenLink:
            return "它是符号链接, 链接指向的文件不存在";
        case WriteFailure::None:
        case WriteFailure::Other:
            break;
    }
    return "系统无法写入";
}

}  // namespace

// A non-empty reason goes in brackets after the file name; an empty one adds nothing.
Text unreadFileMessage(const Text& accountFile, const Text& reason) {
    return "无法完整读取帐号文件 " + accountFile + (reason.empty() ? "" : " (" + reason + ")") +
           "。\r\n本次的修改都不会保存, 文件保持原样。";
}

Text unsavableFileMessage(const Text& accountFile) {
    return "帐号文件 " + accountFile +
           " 无法保存 (文件或所在文件夹不能写入)。\r\n本次的修改都不会保存, 文件保持原样。";
}

Text conversionMessage(const Text& accountFile, FileEncoding encoding, const Text& backupPath) {
    return "帐号文件 " + accountFile + " 是 " + encodingName(encoding) +
           " 编码的, 保存时将转换为 GBK。\r\n原文件保留为 " + backupPath + "。";
}

// The reason is followed by a blank line and the retry-or-close question; saveFailedLine gives the
// same reason on one line.
Text saveFailedMessage(const Text& accountFile, WriteFailure failure) {
    return "无法保存帐号文件 " + accountFile + ": " + reasonOf(failure) +
           "。\r\n\r\n重试, 还是不保存就关闭？不保存则本次的修改都会丢失。";
}

Text saveFailedLine(const Text& accountFile, WriteFailure failure) {
    return "无法保存帐号文件 " + accountFile + ": " + reasonOf(failure) + ", 本次的修改已丢失";
}

Text changedFileQuestion(const Text& accountFile) {
    return "帐号文件 " + accountFile +
           " 在本窗口读取或保存它之后被其他程序改变了 (修改、替换、删除或新建)。\r\n\r\n"
           "用窗口中的帐号覆盖它吗？选“否”则保留磁盘上的文件, 不保存就关闭, 本次的修改会丢失。";
}

Text changedFileLine(const Text& accountFile) {
    return "帐号文件 " + accountFile +
           " 在窗口打开期间被其他程序改变了, 已保留磁盘上的文件, 本次的修改未保存";
}

Text clearQuestion(const Text& accountFile, bool fileGoes, const std::vector<Text>& backups) {
    // A file that must stay gets a question that names no backups, whatever the vector holds.
    if (!fileGoes) {
        return "确定要清空全部帐号吗？\r\n帐号文件 " + accountFile + " 无法修改, 保持原样。";
    }
    Text copies;
    // Puts "、" between names and none before the first, so backups A and B give "A、B".
    for (const Text& backup : backups) {
        copies += (copies.empty() ? "" : "、") + backup;
    }
    // With no backups, the sentence names the account file alone.
    return "确定要清空全部帐号吗？\r\n帐号文件 " + accountFile +
           (copies.empty() ? "" : " 和转换编码时保留的副本 " + copies) + " 将被删除, 无法恢复。";
}

}  // namespace quorvel
