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

}  // namespace
}  // namespace quorvel
