// peizhi.ini's bytes through a load and a save, with real files in a temporary folder: fields
// after the IP, CR line ends, and zero bytes.
#include <gtest/gtest.h>

#include <string>

#include "accounts/account_file.h"
#include "support/account_file_cases.h"
#include "support/memory_account_list.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace std::string_literals;
using test::MemoryAccountList;
using Row = MemoryAccountList::Row;

class AccountFileBytesTest : public ::testing::TestWithParam<test::AccountFileCase> {
  protected:
    test::TempDir dir;
    std::string path = dir.file("peizhi.ini");
};

TEST_P(AccountFileBytesTest, LoadsTheRowsAndSavesEveryByteBackAtEachSave) {
    const test::AccountFileCase& c = GetParam();
    test::writeFileBytes(path, c.file);
    MemoryAccountList list;
    AccountFileState state = loadAccountFile(list, path);
    std::vector<Row> expected;
    for (const auto& cells : c.rows) {
        expected.push_back({cells[0], cells[1], cells[2], cells[3], ""});
    }
    EXPECT_EQ(list.rows(), expected);
    ASSERT_EQ(state.complete, c.complete);
    if (!c.complete) {
        EXPECT_EQ(incompleteReason(state).find(test::kZeroByteReason), 0u);
        return;
    }
    // The window saves at each close; the second save of the same state writes the same bytes.
    for (int save = 0; save < 2; ++save) {
        ASSERT_EQ(saveAccountFile(list, path, state), WriteFailure::None);
        EXPECT_EQ(test::readFileBytes(path), c.saved) << "save " << save;
    }
    MemoryAccountList again;
    EXPECT_TRUE(loadAccounts(again, path));
    EXPECT_EQ(again.rows(), expected) << "the saved file loads the same rows";
}

INSTANTIATE_TEST_SUITE_P(Files, AccountFileBytesTest, testing::ValuesIn(test::accountFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A user deletes and adds rows before the close: each loaded row keeps its fields, a deleted row's
// go with it, an added row has none. Of two rows alike, only the one that carried fields gets them.
TEST(AccountFileExtraFieldsTest, FollowTheirRowsWhenRowsComeAndGo) {
    const std::string file =
        "a|1|d|192.0.2.1|A\r\n# note\r\nb|2|d||B\r\nc|3|d|\r\nb|2|d||B2|more\r\nc|3|d||C\r\n";
    struct Case {
        const char* name;
        std::vector<Row> rowsAtClose;
        std::string saved;
    };
    const Row rowA{"a", "1", "d", "192.0.2.1"}, rowB{"b", "2", "d"}, rowC{"c", "3", "d"};
    const Case cases[] = {
        {"nothing changed", {rowA, rowB, rowC, rowB, rowC}, file},
        {"the first row deleted",
         {rowB, rowC, rowB, rowC},
         "b|2|d||B\r\n# note\r\nc|3|d|\r\nb|2|d||B2|more\r\nc|3|d||C\r\n"},
        {"rows added before the close take nothing",
         {rowA, rowB, rowC, rowB, rowC, {"new", "4", "d"}, {"a", "1", "d", "192.0.2.2"}},
         file + "new|4|d|\r\na|1|d|192.0.2.2\r\n"},
        {"the last row of two alike deleted: the one left keeps the first's fields",
         {rowA, rowB, rowC},
         "a|1|d|192.0.2.1|A\r\n# note\r\nb|2|d||B\r\nc|3|d|\r\n"},
        {"the first of two alike deleted: the one left is the first, which carried none",
         {rowA, rowB, rowB, rowC},
         "a|1|d|192.0.2.1|A\r\n# note\r\nb|2|d||B\r\nb|2|d||B2|more\r\nc|3|d|\r\n"},
        {"every row deleted", {}, "# note\r\n"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.file("peizhi.ini");
        test::writeFileBytes(path, file);
        MemoryAccountList list;
        AccountFileState state = loadAccountFile(list, path);
        list.setRows(c.rowsAtClose);
        ASSERT_EQ(saveAccountFile(list, path, state), WriteFailure::None) << c.name;
        EXPECT_EQ(test::readFileBytes(path), c.saved) << c.name;
    }
}

// Any zero character makes the file one that was not read completely, in every encoding; the
// reason is the file's own only then.
TEST(AccountFileZeroByteTest, MakesTheFileIncompleteInEveryEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        bool complete;
    };
    const Case cases[] = {
        {"GBK, a zero byte at an odd offset", "u|p|d|\r\nv\0|q|e|\r\n"s, false},
        {"GBK, a zero byte as the last byte", "u|p|d|\r\n\0"s, false},
        {"UTF-8, a zero byte after a Chinese character", "\xE5\xBC\xA0|p|d|\r\n\0x"s, false},
        {"UTF-16, a zero unit", "\xFF\xFEu\0|\0p\0|\0d\0|\0\0\0\r\0\n\0"s, false},
        {"UTF-16, zero bytes that are halves of characters", "\xFF\xFEu\0|\0p\0|\0d\0|\0\r\0\n\0"s,
         true},
        {"GBK without any zero", "u|p|d|\r\n", true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.file("peizhi.ini");
        test::writeFileBytes(path, c.bytes);
        MemoryAccountList list;
        const AccountFileState state = loadAccountFile(list, path);
        EXPECT_EQ(state.complete, c.complete) << c.name;
        EXPECT_EQ(incompleteReason(state).empty(), c.complete) << c.name;
        EXPECT_GE(list.rowCount(), 1) << c.name << ": the rows before the zero show";
    }
}

}  // namespace
}  // namespace quorvel
