// The real window on the offscreen platform loads account files with fields after the IP, CR line
// ends and zero bytes, and its close gives every byte of them back, or leaves a file that it could
// not read whole as it was, after a box that says why.
#include <gtest/gtest.h>

#include <string>

#include "support/account_file_cases.h"
#include "support/box_recorder.h"
#include "ui/linux/main_window_fixture.h"

namespace quorvel {
namespace {

class MainWindowFileBytesTest : public MainWindowFixture,
                                public testing::WithParamInterface<test::AccountFileCase> {};

TEST_P(MainWindowFileBytesTest, TheCloseGivesEveryByteBack) {
    const test::AccountFileCase& c = GetParam();
    writeFileBytes(accountFile(), c.file);
    test::BoxRecorder recorder;
    window_->runCreatedEvent();
    AccountList& list = *window_->accountList();
    ASSERT_EQ(list.rowCount(), static_cast<int>(c.rows.size()));
    for (int row = 0; row < list.rowCount(); ++row) {
        for (int column = UserName; column <= Ip; ++column) {
            EXPECT_EQ(list.getCell(row, column),
                      c.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                << "row " << row << ", column " << column;
        }
    }
    bool toldWhy = false;
    for (const MessageBoxRequest& box : recorder.boxes) {
        toldWhy = toldWhy || box.text.find(test::kZeroByteReason) != Text::npos;
    }
    EXPECT_EQ(toldWhy, !c.complete);
    window_->close();
    ASSERT_TRUE(waitUntilWindowGone());
    EXPECT_EQ(readFileBytes(accountFile()), test::bytesAfterClose(c));
}

INSTANTIATE_TEST_SUITE_P(Files, MainWindowFileBytesTest,
                         testing::ValuesIn(test::accountFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
