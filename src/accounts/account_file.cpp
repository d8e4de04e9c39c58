// Reading and writing peizhi.ini through the account list's operations.
#include "accounts/account_file.h"

#include "platform/file_system.h"

namespace quorvel {

namespace {
constexpr char kLineEnd[] = "\r\n";
constexpr char kFieldSeparator[] = "|";
}  // namespace

namespace {
ProgramCopy thisCopy = ProgramCopy::Portable;
}  // namespace

FilesFolder filesFolderFor(const Text& programFolder, ProgramCopy copy) {
    if (copy == ProgramCopy::Portable) {
        return {programFolder, true};
    }
    const Text settings = userConfigFolder();
    return {settings, makeOwnFolder(settings)};
}

void setProgramCopy(ProgramCopy copy) {
    thisCopy = copy;
}

ProgramCopy programCopy() {
    return thisCopy;
}

FilesFolder filesFolder() {
    return filesFolderFor(runDirectory(), thisCopy);
}

Text accountFileIn(const FilesFolder& files) {
    return files.folder.empty() ? Text() : files.folder + kPathSeparator + kAccountFileName;
}

Text accountFilePath() {
    return accountFileIn(filesFolder());
}

Text unusableFolderMessage(const FilesFolder& files) {
    return files.folder.empty() ? Text("无法保存帐号: 没有用户主目录")
                                : "无法保存帐号: " + files.folder + " (无法创建或写入这个文件夹)";
}

std::vector<Text> splitText(const Text& text, const Text& delimiter) {
    std::vector<Text> segments;
    std::size_t start = 0;
    for (std::size_t hit = findText(text, delimiter); hit != Text::npos;
         hit = findText(text, delimiter, start)) {
        segments.push_back(text.substr(start, hit - start));
        start = hit + delimiter.size();
    }
    if (start < text.size()) {
        segments.push_back(text.substr(start));
    }
    return segments;
}

namespace {

// The file's lines: a line ends with LF, and a CR just before it belongs to the line end, so
// files that a script or a Linux editor wrote load as well as those that this program writes.
std::vector<Text> fileLines(const Text& content) {
    std::vector<Text> lines = splitText(content, "\n");
    for (Text& line : lines) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return lines;
}

}  // namespace

bool loadAccounts(AccountList& list, const Text& filePath) {
    removeLeftoverCopies(filePath);
    const FileContent file = readWholeFile(filePath);
    for (const Text& line : fileLines(bytesToText(file.bytes))) {
        std::vector<Text> fields = splitText(line, kFieldSeparator);
        // A line that is not one of ours (an empty line, no "|") would shift every later line's
        // fields; skipping it keeps the accounts after it, which the next save would otherwise
        // drop.
        if (fields.size() < 3) {
            continue;
        }
        // A domain that ends the line in half a character (a file cut short) is saved with the
        // "|" of an empty IP after it, which that half would take as its second byte: the
        // account would come back with another domain. The half character, which no one can
        // read, goes instead.
        if (fields.size() == 3 && endsInHalfCharacter(fields[2])) {
            fields[2].pop_back();
        }
        list.insertRow(fields[0]);
        const int row = list.rowCount() - 1;
        list.setCell(row, AccountColumn::Password, fields[1]);
        list.setCell(row, AccountColumn::Domain, fields[2]);
        if (fields.size() == 4) {
            list.setCell(row, AccountColumn::Ip, fields[3]);
        }
    }
    return file.complete;
}

Text accountFileText(AccountList& list) {
    Text content;
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row) {
        content += list.getCell(row, AccountColumn::UserName);
        content += kFieldSeparator;
        content += list.getCell(row, AccountColumn::Password);
        content += kFieldSeparator;
        content += list.getCell(row, AccountColumn::Domain);
        content += kFieldSeparator;
        content += list.getCell(row, AccountColumn::Ip);
        content += kLineEnd;
    }
    return content;
}

void saveAccounts(AccountList& list, const Text& filePath) {
    writeWholeFile(filePath, textToBytes(accountFileText(list)));
}

}  // namespace quorvel
