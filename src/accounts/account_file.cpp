// Reading and writing peizhi.ini through the account list's operations.
#include "accounts/account_file.h"

#include <limits>
#include <string>

#include "platform/file_system.h"

namespace quorvel {

namespace {
constexpr char kLineEnd[] = "\r\n";
constexpr char kFieldSeparator[] = "|";
}  // namespace

namespace {
ProgramCopy thisCopy = ProgramCopy::Portable;
}  // namespace

FilesFolder filesFolderFor(const Text& programFolder, ProgramCopy copy, FolderSearch search) {
    if (copy == ProgramCopy::Portable) {
        return {programFolder, true, {}};
    }
    const Text beside = programFolder + kPathSeparator + kAccountFileName;
    // A standalone program in a folder of its user's keeps its files there, as a portable one. A
    // file there that another program holds open for the moment stays the one.
    const bool look = search == FolderSearch::LookOnly;
    // With no file there, only creating one is a sure test; a look asks the folder's rights.
    const auto savesBeside = [&] {
        return look && !pathExists(beside) ? mayCreateFilesIn(programFolder)
                                           : saveWouldSucceed(beside);
    };
    if (copy == ProgramCopy::Standalone && (savesBeside() || mayRewrite(beside))) {
        return {programFolder, true, {}};
    }
    const Text settings = userConfigFolder();
    FilesFolder files{settings, look ? mayCreateFilesIn(settings) : makeOwnFolder(settings), {}};
    // Until the first save, the accounts that the user keeps beside the program are the ones.
    if (copy == ProgramCopy::Standalone && !pathExists(accountFileIn(files)) &&
        pathExists(beside)) {
        files.readOnlySource = beside;
    }
    return files;
}

void setProgramCopy(ProgramCopy copy) {
    thisCopy = copy;
}

ProgramCopy programCopy() {
    return thisCopy;
}

FilesFolder filesFolder(FolderSearch search) {
    return filesFolderFor(runDirectory(), thisCopy, search);
}

Text accountFileIn(const FilesFolder& files) {
    return files.folder.empty() ? Text() : files.folder + kPathSeparator + kAccountFileName;
}

Text accountSourceIn(const FilesFolder& files) {
    return files.readOnlySource.empty() ? accountFileIn(files) : files.readOnlySource;
}

Text accountFilePath() {
    return accountFileIn(filesFolder());
}

Text unusableFolderMessage(const FilesFolder& files) {
    return files.folder.empty() ? Text("无法保存帐号: 没有用户主目录")
                                : "无法保存帐号: " + files.folder + " (无法创建或写入这个文件夹)";
}

Text movedFileMessage(const FilesFolder& files) {
    return "帐号文件 " + files.readOnlySource + " 无法写入。\r\n帐号从那里读取, 修改将保存到 " +
           accountFileIn(files) + ", 以后从那里读取。";
}

std::vector<Text> splitText(const Text& text, const Text& delimiter) {
    std::vector<Text> segments;
    if (delimiter.empty()) {  // nothing to cut at: the text is one segment
        if (!text.empty()) {
            segments.push_back(text);
        }
        return segments;
    }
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

AccountRow cellsOf(AccountList& list, int row) {
    return {list.getCell(row, AccountColumn::UserName),
            list.getCell(row, AccountColumn::Password),
            list.getCell(row, AccountColumn::Domain),
            list.getCell(row, AccountColumn::Ip),
            {}};
}

// Tells each entry how many loaded rows before it have its four cells, counted as a save counts
// them, so that of two rows alike only the one that carried a rest gets it back.
void numberTwins(AccountList& list, std::vector<ExtraFields>& extras,
                 const std::vector<int>& rowsWithExtras) {
    if (extras.empty()) {
        return;
    }
    TwinCounter twins(extras);
    std::size_t next = 0;
    for (int row = 0; next < extras.size(); ++row) {
        const int twinsBefore = twins.next(cellsOf(list, row));
        if (row == rowsWithExtras[next]) {
            extras[next++].twinsBefore = twinsBefore;
        }
    }
}

}  // namespace

AccountFileState loadAccountFile(AccountList& list, const Text& filePath) {
    removeLeftoverCopies(filePath);
    FileContent file = readWholeFile(filePath);
    AccountFileState state;
    state.onDisk = fingerprintOfRead(filePath, file);
    state.encoding = encodingOf(file.bytes);
    state.holdsZeroCharacter = holdsZeroCharacter(file.bytes, state.encoding);
    state.tooLarge = file.tooLarge;
    state.systemReason = std::move(file.systemReason);
    state.complete = file.complete && !state.holdsZeroCharacter;
    if (state.encoding != FileEncoding::Gbk) {
        state.backupPath = freeBackupPath(filePath);
    }
    // Each form of the file goes once the next is made, so a large file is not held three times:
    // a GBK file's bytes once they are text (another file keeps them for its backup), the text
    // once it is lines.
    Text text = fileText(file.bytes, state.encoding);
    if (state.encoding == FileEncoding::Gbk) {
        Bytes().swap(file.bytes);
    }
    const std::vector<Text> lines = fileLines(text);
    Text().swap(text);
    int accounts = 0;
    std::vector<int> rowsWithExtras;  // the list's row of each entry of state.extraFields
    for (const Text& line : lines) {
        LineFields cut = splitLine(line);
        std::vector<Text>& fields = cut.fields;
        // A line that is not one of ours (no "|", a note) would shift every later line's fields
        // if it counted; it is no account, but the file keeps it in its place.
        if (fields.size() < 3) {
            if (!line.empty()) {
                state.keptLines.push_back({accounts, line});
            }
            continue;
        }
        // A domain that ends the line in half a character (a file cut short) is saved with the
        // "|" of an empty IP after it, which that half would take as its second byte: the
        // account would come back with another domain. The half character, which no one can
        // read, goes instead.
        if (fields.size() == 3 && cut.rest.empty() && endsInHalfCharacter(fields[2])) {
            fields[2].pop_back();
        }
        const int row = list.insertRow(fields[0]);
        if (row < 0) {
            // The list took no more rows: what is left of the file is not in it, so the file
            // counts as not read completely and is kept as it is.
            state.complete = false;
            break;
        }
        list.setCell(row, AccountColumn::Password, fields[1]);
        list.setCell(row, AccountColumn::Domain, fields[2]);
        if (fields.size() == 4) {
            list.setCell(row, AccountColumn::Ip, fields[3]);
        }
        if (!cut.rest.empty()) {
            fields.resize(4);
            state.extraFields.push_back(
                {{fields[0], fields[1], fields[2], fields[3], {}}, std::move(cut.rest)});
            rowsWithExtras.push_back(row);
        }
        ++accounts;
    }
    numberTwins(list, state.extraFields, rowsWithExtras);
    if (state.encoding != FileEncoding::Gbk) {
        state.original = std::move(file.bytes);
    }
    return state;
}

Text incompleteReason(const AccountFileState& state) {
    if (state.tooLarge) {
        return "文件大于 " + std::to_string(kReadLimit >> 20) + " MB, 不是帐号文件";
    }
    return state.holdsZeroCharacter ? Text("文件含有零字节, 不是文本文件或已损坏")
                                    : state.systemReason;
}

bool loadAccounts(AccountList& list, const Text& filePath) {
    return loadAccountFile(list, filePath).complete;
}

Text accountFileText(AccountList& list, const std::vector<KeptLine>& keptLines,
                     const std::vector<ExtraFields>& extraFields) {
    Text content;
    ExtraFieldsMatcher extras(extraFields);
    auto kept = keptLines.begin();
    const auto writeKeptLinesUpTo = [&](int accounts) {
        for (; kept != keptLines.end() && kept->accountsBefore <= accounts; ++kept) {
            content += kept->line;
            content += kLineEnd;
        }
    };
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row) {
        writeKeptLinesUpTo(row);
        const AccountRow cells = cellsOf(list, row);
        content += cells.userName;
        content += kFieldSeparator;
        content += cells.password;
        content += kFieldSeparator;
        content += cells.domain;
        content += kFieldSeparator;
        content += cells.ip;
        content += extras.restFor(cells);
        content += kLineEnd;
    }
    // Those after the last account, and those whose place is gone with deleted rows.
    writeKeptLinesUpTo(std::numeric_limits<int>::max());
    return content;
}

WriteFailure saveAccountFile(AccountList& list, const Text& filePath, AccountFileState& state) {
    if (state.encoding != FileEncoding::Gbk) {
        const WriteFailure kept = replaceFileContent(state.backupPath, state.original);
        if (kept != WriteFailure::None) {
            return kept;
        }
    }
    const Bytes content = textToBytes(accountFileText(list, state.keptLines, state.extraFields));
    const WriteFailure saved = replaceFileContent(filePath, content);
    if (saved != WriteFailure::None) {
        return saved;
    }
    state.onDisk = fingerprintOf(content);
    if (state.encoding != FileEncoding::Gbk) {
        state.encoding = FileEncoding::Gbk;
        state.original.clear();
    }
    return saved;
}

void saveAccounts(AccountList& list, const Text& filePath) {
    AccountFileState gbk;
    saveAccountFile(list, filePath, gbk);
}

Text freeBackupPath(const Text& filePath) {
    Text candidate = filePath + ".bak";
    for (int number = 2; pathExists(candidate); ++number) {
        candidate = filePath + "." + std::to_string(number) + ".bak";
    }
    return candidate;
}

}  // namespace quorvel
