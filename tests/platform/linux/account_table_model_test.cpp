// The table model behind the account list: a cell keeps its bytes, and shows what GBK lacks as
// U+FFFD.
#include "platform/linux/account_table_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quorvel {
namespace {

struct CellCase {
    const char* name;
    Text bytes;
    const char16_t* shown;
};

void PrintTo(const CellCase& cellCase, std::ostream* out) {
    *out << cellCase.name;
}

class ShownCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(ShownCellTest, ShowsAReplacementAndKeepsTheBytes) {
    AccountTableModel model;
    const int row = model.appendRow("u");
    for (int column = 0; column < kAccountColumnCount; ++column) {
        ASSERT_TRUE(model.setCellText(row, column, GetParam().bytes));
        EXPECT_EQ(model.data(model.index(row, column), Qt::DisplayRole).toString(),
                  QString::fromUtf16(GetParam().shown));
        EXPECT_EQ(model.cellText(row, column), GetParam().bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ShownCellTest,
    testing::Values(CellCase{"Gbk", "张三|x", u"张三|x"},
                    // GB18030's four-byte forms of ₩, 😀 and 한.
                    CellCase{"FourByteWon", "pass\x81\x36\xB2\x39word", u"pass\uFFFDword"},
                    CellCase{"FourByteEmoji", "emo\x94\x39\xFC\x36", u"emo\uFFFD"},
                    CellCase{"FourByteHangul", "\x83\x36\x84\x33.3322.org", u"\uFFFD.3322.org"},
                    CellCase{"StrayHighByte", "a\x80z", u"a\uFFFDz"},
                    CellCase{"LeadByteAtTheEnd", "pw\xB0", u"pw\uFFFD"}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// A cell of megabytes (a pasted file, say) shows only its start, which is all a column can hold,
// so that drawing it, and the close that follows, take no time; the cell keeps every byte.
TEST(LongCell, ShowsItsStartAndKeepsEveryByte) {
    const Text zhang = "\xD5\xC5";
    Text zhangs;
    for (int i = 0; i < 5000; ++i) {
        zhangs += zhang;
    }
    const struct {
        const char* name;
        Text bytes;
        QString shown;
    } cases[] = {
        {"ten megabytes", Text(std::size_t{10} << 20, 'p'), QString(kShownCharacters, u'p')},
        {"exactly as many characters as shown", Text(kShownCharacters, 'q'),
         QString(kShownCharacters, u'q')},
        {"two-byte characters", zhangs, QString(kShownCharacters, u'\u5F20')},
        {"a four-byte character as the last one shown",
         Text(kShownCharacters - 1, 'a') + "\x81\x36\xB2\x39zzz",
         QString(kShownCharacters - 1, u'a') + QChar(u'\uFFFD')},
    };
    AccountTableModel model;
    const int row = model.appendRow("u");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(model.setCellText(row, Password, c.bytes));
        EXPECT_EQ(model.data(model.index(row, Password), Qt::DisplayRole).toString(), c.shown);
        EXPECT_EQ(model.cellText(row, Password), c.bytes);
    }
}

}  // namespace
}  // namespace quorvel
