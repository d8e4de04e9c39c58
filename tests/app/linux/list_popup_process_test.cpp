// The list's popup in the real program, driven with the real pointer and keys: "删除" takes the
// row under the right click, whichever row was selected, and the Menu key and Shift+F10 open the
// popup at the selected row, wherever the pointer is.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

const std::string kFourAccounts =
    "r0|p0|r0.example.org|\r\nr1|p1|r1.example.org|\r\nr2|p2|r2.example.org|\r\n"
    "r3|p3|r3.example.org|\r\n";

class ListPopupProcessTest : public DrivenWindowTest {
  protected:
    // The popup's place below the selected row, from the Menu key; closed again with Esc.
    Place keyboardPopupPlace() {
        Session& s = session();
        Place place;
        if (!s.key("Menu")) {
            return place;
        }
        const std::string menu = popup();
        if (menu.empty()) {
            return place;
        }
        place = placeOf(menu);
        EXPECT_TRUE(s.key("Escape") && gone(menu)) << s.report();
        return place;
    }
    // How far apart two rows are, measured where the program puts the keyboard's popup for the
    // first and second rows: the font decides it, not the test.
    int rowPitch() {
        Session& s = session();
        EXPECT_TRUE(s.click(kListRow)) << s.report();
        const Place first = keyboardPopupPlace();
        EXPECT_TRUE(s.key("Down")) << s.report();
        const Place second = keyboardPopupPlace();
        return second.y - first.y;
    }
};

TEST_F(ListPopupProcessTest, ARightClickOnAnotherRowThanTheSelectedDeletesTheRowUnderThePointer) {
    writeFileBytes(installation_.accountFile(), kFourAccounts);
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    const int pitch = rowPitch();
    ASSERT_GT(pitch, 0) << session().report();
    // The first row is the selected one; the right click goes to the third.
    ASSERT_TRUE(session().click(kListRow)) << session().report();
    ASSERT_NO_FATAL_FAILURE(rightClick({kListRow.x, kListRow.y + 2 * pitch}));
    ASSERT_NO_FATAL_FAILURE(choosePopupItem(1));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(),
              "r0|p0|r0.example.org|\r\nr1|p1|r1.example.org|\r\nr3|p3|r3.example.org|\r\n");
}

TEST_F(ListPopupProcessTest, ARightClickBelowTheRowsLeavesNoRowForDelete) {
    writeFileBytes(installation_.accountFile(), kFourAccounts);
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(session().click(kListRow)) << session().report();
    ASSERT_NO_FATAL_FAILURE(rightClick({kListRow.x, 300}));
    ASSERT_NO_FATAL_FAILURE(choosePopupItem(1));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kFourAccounts);
}

struct KeyCase {
    const char* name;
    std::string keys;
};

void PrintTo(const KeyCase& keyCase, std::ostream* out) {
    *out << keyCase.name;
}

class PopupKeyProcessTest : public ListPopupProcessTest,
                            public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PopupKeyProcessTest, OpensThePopupAtTheSelectedRowAndDeleteTakesThatRow) {
    writeFileBytes(installation_.accountFile(), kFourAccounts);
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    Session& s = session();
    ASSERT_TRUE(s.click(kListRow) && s.key("Down")) << s.report();
    // The pointer rests on the entry boxes, far right of the list.
    ASSERT_TRUE(s.xdotool({"mousemove", "--window", s.window(), std::to_string(kUserNameBox.x),
                           std::to_string(kUserNameBox.y)}))
        << s.report();
    const Place window = placeOf(s.window());
    ASSERT_TRUE(s.key(GetParam().keys)) << s.report();
    const std::string menu = popup();
    ASSERT_FALSE(menu.empty()) << s.report();
    const Place place = placeOf(menu);
    // On the list (which ends at x = 512), not at the pointer.
    EXPECT_LT(place.x - window.x, 512) << s.report();
    ASSERT_NO_FATAL_FAILURE(choosePopupItem(1));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(),
              "r0|p0|r0.example.org|\r\nr2|p2|r2.example.org|\r\nr3|p3|r3.example.org|\r\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, PopupKeyProcessTest,
                         ::testing::Values(KeyCase{"MenuKey", "Menu"},
                                           KeyCase{"ShiftF10", "shift+F10"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvel::test
