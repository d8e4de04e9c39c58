// peizhi.ini through real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>  // mkfifo

#include <filesystem>

#include "accounts/account_file.h"
#include "platform/file_system.h"
#include "support/memory_account_list.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::MemoryAccountList;
using Row = MemoryAccountList::Row;

// Fixture for the load and save tests; dir is declared before path on purpose, because members are
// initialized in declaration order and path is built from dir, so swapping the two would call
// dir.file on an object not yet constructed.
class AccountFileTest : public ::testing::Test {
  protected:
    // Writes the bytes to the account file, loads them into a fresh list and returns its rows; the
    // loader's result is ignored, so callers here check only what was loaded.
    std::vector<Row> load(const std::string& bytes) {
        test::writeFileBytes(path, bytes);
        MemoryAccountList list;
        loadAccounts(list, path);
        return list.rows();
    }

    test::TempDir dir;
    std::string path = dir.file("peizhi.ini");
};

// Table of inputs and the rows they must load; every expected row has an empty fifth cell, since
// the status is never read from the file.
TEST_F(AccountFileTest, LoadsLinesAsTheFormatSays) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Row> rows;
    };
    // The zero-byte case passes an explicit length of 25 (8 + 9 + 8 bytes for its three lines), so
    // the embedded zero stays in the std::string; only the line before it loads. In the 0x7C case
    // the separator is the second byte of a two-byte character, so the line splits into four
    // fields, not five.
    const Case cases[] = {
        {"zero bytes", "", {}},
        {"one full line", "u|p|d|1.2.3.4\r\n", {{"u", "p", "d", "1.2.3.4", ""}}},
        {"empty IP", "u|p|d|\r\n", {{"u", "p", "d", "", ""}}},
        {"last line without CR LF",
         "a|b|c|\r\nu|p|d|9",
         {{"a", "b", "c", "", ""}, {"u", "p", "d", "9", ""}}},
        {"LF line ends",
         "a|b|c|1\nu|p|d|2\n",
         {{"a", "b", "c", "1", ""}, {"u", "p", "d", "2", ""}}},
        {"LF and CR LF mixed, a lone CR stays in its field",
         "a|b|c|1\r\nu|p\r|d|2\nx|y|z|\r\n",
         {{"a", "b", "c", "1", ""}, {"u", "p\r", "d", "2", ""}, {"x", "y", "z", "", ""}}},
        {"a lead byte before the line end stands alone",
         "u1|p1|d1|\xB9\r\nu2|p2|d2|1.2.3.4\r\n",
         {{"u1", "p1", "d1", "\xB9", ""}, {"u2", "p2", "d2", "1.2.3.4", ""}}},
        {"a lead byte before LF alone",
         "u1|p1|d1|\xB9\nu2|p2|d2|\n",
         {{"u1", "p1", "d1", "\xB9", ""}, {"u2", "p2", "d2", "", ""}}},
        {"a domain that ends in half a character loses the half",
         "u|p|d\x81\r\nv|q|e\xB9",
         {{"u", "p", "d", "", ""}, {"v", "q", "e", "", ""}}},
        {"five fields: the fourth is the IP", "u|p|d|ip|x\r\n", {{"u", "p", "d", "ip", ""}}},
        {"adjacent separators load an empty cell", "u||d|ip\r\n", {{"u", "", "d", "ip", ""}}},
        {"the rows before a zero byte",
         std::string("a|b|c|\r\nu|p\0|d|\r\nx|y|z|\r\n", 25),
         {{"a", "b", "c", "", ""}}},
        {"GBK character with second byte 0x7C", "\xD3|x|p|d|\r\n", {{"\xD3|x", "p", "d", "", ""}}},
        {"GBK texts", "用户|密码|域名.com|\r\n", {{"用户", "密码", "域名.com", "", ""}}},
        {"short lines are skipped, later lines kept",
         "a|b|c|\r\n\r\nno separator\r\nx|y\r\nu|p|d|ip\r\n",
         {{"a", "b", "c", "", ""}, {"u", "p", "d", "ip", ""}}},
    };
    // EXPECT rather than ASSERT lets every case run, and the case name tells which one failed.
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.bytes), c.rows) << c.name;
    }
}

// A missing file is not an error: the load reports it was read completely and leaves the list
// empty, unlike the non-regular files below.
TEST_F(AccountFileTest, AbsentFileGivesAnEmptyListReadCompletely) {
    MemoryAccountList list;
    EXPECT_TRUE(loadAccounts(list, dir.file("missing.ini")));
    EXPECT_EQ(list.rowCount(), 0);
}

// Both sizes are beyond the read limit (1 << 30 is 1 GiB, 100 << 30 is 100 GiB). The valid first
// line would load if any byte were read, so a row count of zero shows that the size alone decided.
TEST_F(AccountFileTest, AHugeSparseFileIsRefusedByItsSizeWithoutReadingIt) {
    // A sparse file of 100 GB: its text, then nothing but zero bytes; its size is over the read
    // limit, which decides before a byte is read. (MinGW's runtime resizes files up to 2 GB only.)
#ifdef _WIN32
    constexpr std::uintmax_t kSize = std::uintmax_t{1} << 30;
#else
    constexpr std::uintmax_t kSize = std::uintmax_t{100} << 30;
#endif
    test::writeFileBytes(path, "u|p|d|\r\n");
    // Growing a file this way adds zero bytes without writing them where the file system supports
    // sparse files, so the test stays cheap.
    std::filesystem::resize_file(path, kSize);
    MemoryAccountList list;
    const AccountFileState state = loadAccountFile(list, path);
    EXPECT_FALSE(state.complete);
    EXPECT_TRUE(state.tooLarge);
    EXPECT_EQ(incompleteReason(state), "文件大于 64 MB, 不是帐号文件");
    EXPECT_EQ(list.rowCount(), 0);
}

#ifndef _WIN32
// A FIFO with no writer, a link to an endless device and a directory are each rejected as not a
// regular file; a plain open and read of the first two would block or never end and hang the test.
TEST_F(AccountFileTest, AFileThatIsNoRegularFileLoadsNothingAndIsNotComplete) {
    const std::string fifo = dir.file("fifo.ini");
    // Mode 0600 gives only the owner read and write; the assertion stops the test if the FIFO
    // cannot be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string devZero = dir.file("zero.ini");
    std::filesystem::create_symlink("/dev/zero", devZero);
    const std::string folder = dir.file("folder.ini");
    std::filesystem::create_directory(folder);
    for (const std::string& file : {fifo, devZero, folder}) {
        MemoryAccountList list;
        EXPECT_FALSE(loadAccounts(list, file)) << file;
        EXPECT_EQ(list.rowCount(), 0) << file;
    }
}
#endif

// Refused by its size before it is read: its accounts cost no memory, and the file is kept.
TEST_F(AccountFileTest, AFileLargerThanTheReadLimitIsRefusedWithoutLoadingAnything) {
    std::string bytes = "u|p|d|\r\n";
    // Padding with 'x' makes the file exactly one byte over the limit, while its first line is
    // still a valid account; zero rows shows nothing at all was loaded.
    bytes.resize(kReadLimit + 1, 'x');
    test::writeFileBytes(path, bytes);
    MemoryAccountList list;
    EXPECT_FALSE(loadAccounts(list, path));
    EXPECT_EQ(list.rowCount(), 0);
}

// A sibling named after the account file plus the save suffix is removed on load, and any other
// sibling, such as the one ending in .backup, is left alone. The leftover's half line never
// reaches the list: exactly one row loads, from the real file.
TEST_F(AccountFileTest, LoadingRemovesTheCopiesThatKilledSavesLeftAndNothingElse) {
    test::writeFileBytes(path, "u|p|d|\r\n");
    const std::string leftover = path + ".quorvel-save-4711-0";
    const std::string ownFile = path + ".backup";
    test::writeFileBytes(leftover, "u|p|d|\r\nhalf|a|line");
    test::writeFileBytes(ownFile, "kept");
    MemoryAccountList list;
    EXPECT_TRUE(loadAccounts(list, path));
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(test::readFileBytes(ownFile), "kept");
}

// Only the first four cells are written, joined by | and ended by CR LF. A password holding a
// separator is written as is, so the second line has five fields.
TEST_F(AccountFileTest, SavesColumnsZeroToThreeWithCrLfAndNeverTheStatus) {
    MemoryAccountList list;
    list.setRows({{"u", "p", "d", "1.2.3.4", "更新成功!"}, {"用户", "密|码", "域名", "", "x"}});
    saveAccounts(list, path);
    EXPECT_EQ(test::readFileBytes(path), "u|p|d|1.2.3.4\r\n用户|密|码|域名|\r\n");
}

// Saving an empty list replaces the old content with an empty file; it does not delete the file.
TEST_F(AccountFileTest, EmptyListIsSavedAsAZeroByteFile) {
    test::writeFileBytes(path, "old|content|here|\r\n");
    MemoryAccountList list;
    saveAccounts(list, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// The first user name keeps its | because that byte belongs to a two-byte character; the status
// cell is not saved, and in the second row the fifth field, "ip", is dropped on load.
TEST_F(AccountFileTest, RoundTripKeepsEveryByteAndShiftsAUserNameHoldingASeparator) {
    MemoryAccountList saved;
    saved.setRows({{"\xD3|\x81\x30", "p\xB0\xA1", "d", "", "status"}, {"a|b", "p", "d", "ip", ""}});
    saveAccounts(saved, path);
    MemoryAccountList loaded;
    loadAccounts(loaded, path);
    // The first row comes back whole; "a|b" splits into five fields, which load as a|b|p|d.
    const std::vector<Row> expected = {{"\xD3|\x81\x30", "p\xB0\xA1", "d", "", ""},
                                       {"a", "b", "p", "d", ""}};
    EXPECT_EQ(loaded.rows(), expected);
}

// Each input holds something the loader has to repair (a half character, LF line ends, a short
// line). The rows it produces must save into bytes that load back into the same rows. load() and
// saveAccounts both use the same path, so each save overwrites the file just read.
TEST_F(AccountFileTest, ACloseSavesTheLoadedRowsSoThatTheyLoadAgainAsTheyWere) {
    const std::string files[] = {"u|p|d\x81\r\nv|q|e|1.2.3.\xB9\r\n", "a|b|c\xB9\nx|y|z|\r\n",
                                 "\xD3|x|p|d|\r\nshort\r\nu||d\r\n"};
    for (const std::string& bytes : files) {
        const std::vector<Row> first = load(bytes);
        MemoryAccountList list;
        list.setRows(first);
        saveAccounts(list, path);
        MemoryAccountList again;
        loadAccounts(again, path);
        EXPECT_EQ(again.rows(), first) << bytes;
    }
}

TEST_F(AccountFileTest, AListThatRefusesARowEndsTheLoadWhichThenCountsAsIncomplete) {
    test::writeFileBytes(path, "a|1|d|\r\nb|2|d|\r\nc|3|d|\r\n");
    MemoryAccountList list;
    // With a limit of two rows the list refuses the third insert, so the load stops there and
    // reports itself incomplete.
    list.rowLimit = 2;
    EXPECT_FALSE(loadAccountFile(list, path).complete);
    // The rows it took are whole; the refused one overwrote none of them.
    EXPECT_EQ(list.rows(), (std::vector<Row>{{"a", "1", "d", "", ""}, {"b", "2", "d", "", ""}}));
}

// Passing the state from loadAccountFile to saveAccountFile lets the save put back, in their
// places, lines that held no account. Empty lines are not kept, every line ends in CR LF on save,
// and a line of only separators is kept as text, not loaded as a row.
TEST_F(AccountFileTest, LinesThatHoldNoAccountAreWrittenBackInTheirPlaces) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string saved;
    };
    const Case cases[] = {
        {"a note before, between and after", "# home\r\na|b|c|\r\nx|y\r\nu|p|d|ip\r\nlast words",
         "# home\r\na|b|c|\r\nx|y\r\nu|p|d|ip\r\nlast words\r\n"},
        {"empty lines go, LF becomes CR LF", "a|b|c|\n\n\r\nno separator\n",
         "a|b|c|\r\nno separator\r\n"},
        {"a line of two empty fields", "||\r\n", "||\r\n"},
        {"only notes", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"bytes GBK lacks stay as they are", "\x81\x36\xB2\x39|\xB9\r\nu|p|d|\xB9\r\n",
         "\x81\x36\xB2\x39|\xB9\r\nu|p|d|\xB9\r\n"},
    };
    for (const Case& c : cases) {
        test::writeFileBytes(path, c.bytes);
        MemoryAccountList list;
        AccountFileState state = loadAccountFile(list, path);
        EXPECT_EQ(saveAccountFile(list, path, state), WriteFailure::None) << c.name;
        EXPECT_EQ(test::readFileBytes(path), c.saved) << c.name;
    }
}

// A kept line is anchored by the number of accounts before it. "# after a" followed one account,
// so it goes after the new first row, b; "# after b" followed two, so it goes after c.
TEST_F(AccountFileTest, KeptLinesFollowTheAccountsBeforeThemWhenRowsComeAndGo) {
    test::writeFileBytes(path, "a|1|d|\r\n# after a\r\nb|2|d|\r\n# after b\r\n");
    MemoryAccountList list;
    AccountFileState state = loadAccountFile(list, path);
    EXPECT_EQ(list.rows(), (std::vector<Row>{{"a", "1", "d", "", ""}, {"b", "2", "d", "", ""}}));
    list.setRows({{"b", "2", "d"}, {"c", "3", "d"}});  // a deleted, c added
    ASSERT_EQ(saveAccountFile(list, path, state), WriteFailure::None);
    // Each note goes after as many accounts as it followed; none is lost when rows go.
    EXPECT_EQ(test::readFileBytes(path), "b|2|d|\r\n# after a\r\nc|3|d|\r\n# after b\r\n");
}

// The file is detected as UTF-8. Because .bak already exists, the backup goes to .2.bak. The first
// save writes the original bytes there and the file itself as GBK, and sets the state's encoding
// to Gbk. The second save therefore writes no backup. The third line has no trailing separator,
// loads with an empty IP and gains the | when saved.
TEST_F(AccountFileTest, AUnicodeFileIsKeptAsABackupAndSavedAsGbkOnce) {
    const std::string utf8 =
        "\xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\xB0|\xE5\xAF\x86\xE7\xA0\x81|"
        "x.3322.org|\r\nli|pw|y.3322.org|1.2.3.4\r\n"
        "\xE7\x8E\x8B\xE4\xBA\x94|pw2|z.3322.org\r\n";
    test::writeFileBytes(path, utf8);
    test::writeFileBytes(path + ".bak", "the user's own");
    MemoryAccountList list;
    AccountFileState state = loadAccountFile(list, path);
    EXPECT_EQ(state.encoding, FileEncoding::Utf8);
    EXPECT_EQ(state.backupPath, path + ".2.bak") << "an existing backup is never replaced";
    EXPECT_EQ(list.rows(), (std::vector<Row>{{"张三丰", "密码", "x.3322.org", "", ""},
                                             {"li", "pw", "y.3322.org", "1.2.3.4", ""},
                                             {"王五", "pw2", "z.3322.org", "", ""}}));
    list.setRows({{"张三丰", "密码", "x.3322.org"},
                  {"li", "pw", "y.3322.org", "1.2.3.4"},
                  {"王五", "pw2", "z.3322.org"},
                  {"new", "pw", "n.3322.org"}});
    ASSERT_EQ(saveAccountFile(list, path, state), WriteFailure::None);
    const std::string gbk =
        "张三丰|密码|x.3322.org|\r\nli|pw|y.3322.org|1.2.3.4\r\n"
        "王五|pw2|z.3322.org|\r\nnew|pw|n.3322.org|\r\n";
    EXPECT_EQ(test::readFileBytes(path), gbk);
    EXPECT_EQ(test::readFileBytes(path + ".2.bak"), utf8);
    EXPECT_EQ(test::readFileBytes(path + ".bak"), "the user's own");
    EXPECT_EQ(state.encoding, FileEncoding::Gbk);
    // The next save writes GBK again and leaves the backup as it is.
    std::filesystem::remove(path + ".2.bak");
    ASSERT_EQ(saveAccountFile(list, path, state), WriteFailure::None);
    EXPECT_FALSE(std::filesystem::exists(path + ".2.bak"));
    MemoryAccountList again;
    EXPECT_EQ(loadAccountFile(again, path).encoding, FileEncoding::Gbk);
    EXPECT_EQ(again.rows().size(), 4u);
}

// A directory in place of the file gives NotAFile and is left alone; a file without write
// permission gives ReadOnly and keeps its old bytes. saveWouldSucceed checks whether a save could
// be written, whether the file exists or not, and the count of two entries shows it leaves no
// trial file behind.
TEST_F(AccountFileTest, AFailedSaveTellsWhyAndLeavesTheFileAsItWas) {
    namespace fs = std::filesystem;
    const std::string folder = dir.file("folder.ini");
    fs::create_directory(folder);
    MemoryAccountList list;
    list.setRows({{"u", "p", "d"}});
    // A default-constructed state: no load came before this save.
    AccountFileState gbk;
    EXPECT_EQ(saveAccountFile(list, folder, gbk), WriteFailure::NotAFile);
    EXPECT_TRUE(fs::is_directory(folder));

    test::writeFileBytes(path, "old|p|d|\r\n");
    // Without write permission; on Windows, the read-only attribute.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(saveAccountFile(list, path, gbk), WriteFailure::ReadOnly);
    EXPECT_EQ(test::readFileBytes(path), "old|p|d|\r\n");
    EXPECT_FALSE(saveWouldSucceed(path));
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(saveWouldSucceed(path));
    EXPECT_TRUE(saveWouldSucceed(dir.file("new.ini")));
    EXPECT_FALSE(fs::exists(dir.file("new.ini"))) << "the trial leaves nothing behind";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "only the folder and the account file";
}

// The explicit length of 18 (2 lead bytes plus 8 two-byte characters) keeps the embedded zero
// bytes. A directory at the backup path makes the backup fail, so the file is not converted and
// its encoding stays Utf16 for the next try.
TEST_F(AccountFileTest, AConvertedFileWhoseBackupCannotBeWrittenIsNotReplaced) {
    namespace fs = std::filesystem;
    const std::string utf16 = std::string("\xFF\xFEu\0|\0p\0|\0d\0|\0\r\0\n\0", 18);
    test::writeFileBytes(path, utf16);
    MemoryAccountList list;
    AccountFileState state = loadAccountFile(list, path);
    ASSERT_EQ(state.encoding, FileEncoding::Utf16);
    EXPECT_EQ(list.rows(), (std::vector<Row>{{"u", "p", "d", "", ""}}));
    fs::create_directory(state.backupPath);  // something that is no file has taken its name
    EXPECT_EQ(saveAccountFile(list, path, state), WriteFailure::NotAFile);
    EXPECT_EQ(test::readFileBytes(path), utf16);
    EXPECT_EQ(state.encoding, FileEncoding::Utf16) << "the next save tries the backup again";
}

}  // namespace
}  // namespace quorvel
