// Fuzzes peizhi.ini's reading and writing with real files: the input is a file's content, in any
// encoding. Cutting a text loses no byte; the rows, the fields after their IPs and the kept lines
// loaded from any file save and load again as the same, and a second save writes the same bytes,
// so that a start and a close never change an account nor drop a field or a line;
// and a well-formed GBK file loads as a person reads it, character by character, so that a "|" or
// CR LF inside a character cuts nothing.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "accounts/account_file.h"
#include "fuzz_support.h"
#include "support/memory_account_list.h"

using namespace quorvel;
using fuzz::Characters;
using fuzz::require;
using test::MemoryAccountList;

namespace {

// The segments with the delimiters between them give the text back, but for a final delimiter,
// which gives no segment of its own.
void requireLossless(const Text& text, const Text& delimiter) {
    const std::vector<Text> segments = splitText(text, delimiter);
    Text joined;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        joined += (i == 0 ? "" : delimiter) + segments[i];
    }
    require(joined == text || joined + delimiter == text, "cutting a text loses no byte");
}

// A folder of this process's own for the file, in $TMPDIR or else on tmpfs where there is one: each
// save syncs its file to the disk. It goes, with the file, when the run ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* temporary = std::getenv("TMPDIR");
        path_ = temporary != nullptr              ? temporary
                : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                  : "/tmp";
        path_ += "/quorvel-fuzz-XXXXXX";
        require(::mkdtemp(path_.data()) != nullptr, "a scratch folder can be made");
    }
    ~ScratchFolder() {
        ::unlink(filePath().c_str());
        ::unlink(backupPath().c_str());
        ::rmdir(path_.c_str());
    }
    Text filePath() const { return path_ + "/peizhi.ini"; }
    // Where the save of a file in another encoding keeps the original.
    Text backupPath() const { return filePath() + ".bak"; }

  private:
    Text path_;
};

Text fileContent(const Text& path) {
    std::ifstream file(path, std::ios::binary);
    return Text(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The rows of a GBK file as a person reads them: a line ends at a CR LF, its fields are cut at
// each "|" character (a final "|" gives no empty field), a line of fewer than three fields is no
// account, and the IP is the fourth field of a line of four or more.
std::vector<MemoryAccountList::Row> rowsReadByCharacter(const Characters& characters) {
    std::vector<MemoryAccountList::Row> rows;
    std::vector<Text> fields{Text()};
    const auto endLine = [&] {
        if (fields.back().empty()) {
            fields.pop_back();
        }
        if (fields.size() >= 3) {
            rows.push_back({fields[0], fields[1], fields[2], fields.size() >= 4 ? fields[3] : ""});
        }
        fields = {Text()};
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == "\r" && i + 1 < characters.size() && characters[i + 1] == "\n") {
            endLine();
            ++i;
        } else if (characters[i] == "|") {
            fields.push_back(Text());
        } else {
            fields.back() += characters[i];
        }
    }
    endLine();
    return rows;
}

// A CR or LF that is not part of a CR LF is left out of the well-formed file: what a lone one
// means is the reader's own choice.
bool isNoLoneLineEnd(const Text& input, std::size_t at) {
    const auto isCrLfAt = [&](std::size_t start) { return input.compare(start, 2, "\r\n") == 0; };
    if (input[at] == '\r') {
        return isCrLfAt(at);
    }
    if (input[at] == '\n') {
        return at > 0 && isCrLfAt(at - 1);
    }
    return true;
}

MemoryAccountList loaded(const Text& path) {
    MemoryAccountList list;
    loadAccounts(list, path);
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text text = fuzz::inputText(data, size);
    requireLossless(text, "\r\n");
    requireLossless(text, "|");

    // The file holds the input whole, zero bytes included.
    static const ScratchFolder folder;
    const Text path = folder.filePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    MemoryAccountList first;
    AccountFileState state = loadAccountFile(first, path);
    const FileEncoding encoding = state.encoding;
    const std::vector<KeptLine> kept = state.keptLines;
    const std::vector<ExtraFields> extras = state.extraFields;

    require(saveAccountFile(first, path, state) == WriteFailure::None, "the save succeeds");
    const Text saved = fileContent(path);
    require(saved == accountFileText(first, kept, extras), "the save writes the text");
    // Byte for byte, up to where its text ends (the first zero code unit), or whole.
    const Text input(reinterpret_cast<const char*>(data), size);
    const Text backup = fileContent(folder.backupPath());
    require(encoding == FileEncoding::Gbk || (!backup.empty() && input.starts_with(backup)),
            "a converted file's original is kept byte for byte");
    ::unlink(folder.backupPath().c_str());
    MemoryAccountList again;
    AccountFileState reloaded = loadAccountFile(again, path);
    // A GBK text that is also Chinese UTF-8 reads as UTF-8: a file's bytes cannot tell the two
    // apart, so only what reads as GBK again must come back the same.
    if (reloaded.encoding == FileEncoding::Gbk) {
        require(again.rows() == first.rows(), "saved rows load as the same rows");
        require(reloaded.keptLines.size() == kept.size(), "saved lines load as the same lines");
        for (std::size_t i = 0; i < kept.size(); ++i) {
            require(reloaded.keptLines[i].line == kept[i].line,
                    "saved lines load as the same lines");
        }
        require(reloaded.extraFields.size() == extras.size(),
                "the fields after the IPs load again");
        for (std::size_t i = 0; i < extras.size(); ++i) {
            const AccountRow& was = extras[i].row;
            const AccountRow& is = reloaded.extraFields[i].row;
            require(is.userName == was.userName && is.password == was.password &&
                        is.domain == was.domain && is.ip == was.ip &&
                        reloaded.extraFields[i].rest == extras[i].rest &&
                        reloaded.extraFields[i].twinsBefore == extras[i].twinsBefore,
                    "the fields after the IPs load again with their rows");
        }
        require(saveAccountFile(again, path, reloaded) == WriteFailure::None &&
                    fileContent(path) == saved,
                "a second save writes the same bytes");
    }

    const Characters gbk = fuzz::wellFormedGbk(text, isNoLoneLineEnd);
    const Text gbkFile = fuzz::joined(gbk);
    if (encodingOf(Bytes(gbkFile.begin(), gbkFile.end())) == FileEncoding::Gbk) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << gbkFile;
        require(loaded(path).rows() == rowsReadByCharacter(gbk),
                "a GBK file loads as read by character");
    }
    return 0;
}
