// The main window's keys: Esc closes and saves, Enter presses no button, Tab visits every
// control in order, and the control with the focus shows it clearly.
#include "ui/linux/main_window.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account_row.h"
#include "support/rows_to_save.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window_fixture.h"

namespace quorvel {
namespace {

using MainWindowTest = MainWindowFixture;

// ---- Keys -----------------------------------------------------------------------------------

class EscClosesTest : public MainWindowFixture,
                      public testing::WithParamInterface<const char16_t*> {};

TEST_P(EscClosesTest, EscClosesTheWindowAndSavesTheRows) {
    addRows(test::kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(showActive());
    QWidget* focus = control(GetParam());
    ASSERT_NO_FATAL_FAILURE(giveFocus(focus));
    QTest::keyClick(focus, Qt::Key_Escape);
    ASSERT_TRUE(waitUntilWindowGone());
    EXPECT_EQ(readFileBytes(accountFile()), test::kSavedRows);
}

INSTANTIATE_TEST_SUITE_P(FocusAnywhere, EscClosesTest,
                         testing::Values(u"超级列表框1", u"编辑框_用户名", u"编辑框_密码",
                                         u"编辑框_域名", u"编辑框_IP", u"按钮1", u"按钮2"),
                         [](const testing::TestParamInfo<const char16_t*>& info) {
                             return "FocusOnControl" + std::to_string(info.index);
                         });

class EscWithModifierTest : public MainWindowFixture,
                            public testing::WithParamInterface<Qt::KeyboardModifiers> {};

TEST_P(EscWithModifierTest, DoesNotClose) {
    addRows(test::kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(showActive());
    QLineEdit* box = control<QLineEdit>(u"编辑框_用户名");
    ASSERT_NO_FATAL_FAILURE(giveFocus(box));
    // Closing happens inside the key's handling, so right after it the window would be closed.
    QTest::keyClick(box, Qt::Key_Escape, GetParam());
    ASSERT_FALSE(guard_.isNull());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(accountFileExists());
    // Plain Esc at the same place still closes it.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(waitUntilWindowGone());
    EXPECT_TRUE(accountFileExists());
}

INSTANTIATE_TEST_SUITE_P(Modifiers, EscWithModifierTest,
                         testing::Values(Qt::KeyboardModifiers(Qt::ShiftModifier),
                                         Qt::KeyboardModifiers(Qt::ControlModifier),
                                         Qt::KeyboardModifiers(Qt::AltModifier)),
                         [](const testing::TestParamInfo<Qt::KeyboardModifiers>& info) {
                             return info.param == Qt::ShiftModifier     ? std::string("Shift")
                                    : info.param == Qt::ControlModifier ? std::string("Ctrl")
                                                                        : std::string("Alt");
                         });

TEST_F(MainWindowTest, EnterPressesNoButton) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    int clicks = 0;
    for (const char16_t* name : {u"按钮1", u"按钮2"}) {
        QPushButton* button = control<QPushButton>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
        QObject::connect(button, &QPushButton::clicked, window_, [&clicks] { ++clicks; });
    }
    for (const char16_t* name :
         {u"编辑框_用户名", u"编辑框_密码", u"编辑框_域名", u"编辑框_IP", u"按钮1", u"按钮2"}) {
        QWidget* widget = control(name);
        ASSERT_NO_FATAL_FAILURE(giveFocus(widget));
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClick(widget, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(QApplication::focusWidget(), widget) << "Enter moved the focus";
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(guard_.isNull());
}

TEST_F(MainWindowTest, TabAndShiftTabMoveBetweenTheEntryBoxes) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    const char16_t* const order[] = {u"编辑框_用户名", u"编辑框_密码", u"编辑框_域名",
                                     u"编辑框_IP"};
    ASSERT_NO_FATAL_FAILURE(giveFocus(control(order[0])));
    for (int i = 1; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), control(order[i])) << "Tab " << i;
    }
    for (int i = 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), control(order[i])) << "Shift+Tab to " << i;
    }
}

// Every control that takes the focus, in the order in which Tab visits them.
const char16_t* const kTabOrder[] = {u"超级列表框1", u"编辑框_用户名", u"编辑框_密码",
                                     u"编辑框_域名", u"编辑框_IP",     u"按钮1",
                                     u"按钮2"};
constexpr int kTabStops = 7;

// Whether the list holds rows: a list with rows could keep Tab for moving between its cells.
class WithRowsTest : public MainWindowFixture, public testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (GetParam()) {
            addRows(test::kRowsToSave);
        }
    }
};

std::string withRowsName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "ListWithRows" : "EmptyList";
}

using TabOrderTest = WithRowsTest;

TEST_P(TabOrderTest, TabAndShiftTabMoveOnFromEveryControlTheListIncluded) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    for (int from = 0; from < kTabStops; ++from) {
        QWidget* start = control(kTabOrder[from]);
        ASSERT_NO_FATAL_FAILURE(giveFocus(start));
        QTest::keyClick(start, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), control(kTabOrder[(from + 1) % kTabStops]))
            << "Tab from " << from;
        ASSERT_NO_FATAL_FAILURE(giveFocus(start));
        QTest::keyClick(start, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(),
                  control(kTabOrder[(from + kTabStops - 1) % kTabStops]))
            << "Shift+Tab from " << from;
    }
    // A selected row does not keep the Tab either.
    if (GetParam()) {
        QTableView* list = listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(1, Password)).center());
        ASSERT_EQ(window_->accountList()->selectedRow(), 1);
        ASSERT_EQ(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), control(kTabOrder[1]));
    }
}

INSTANTIATE_TEST_SUITE_P(List, TabOrderTest, testing::Bool(), withRowsName);
// Pixels of the area whose colour changed by a clear step between two pictures of the window.
int clearChanges(const QImage& before, const QImage& after, const QRect& area) {
    int count = 0;
    const QRect inside = area.intersected(before.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb a = rgbAt(before, {x, y});
            const QRgb b = rgbAt(after, {x, y});
            const int step = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                             std::abs(qBlue(a) - qBlue(b));
            count += step >= 192 ? 1 : 0;
        }
    }
    return count;
}

using FocusCueTest = WithRowsTest;

TEST_P(FocusCueTest, TheKeyboardFocusShowsClearlyOnEveryControl) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    ASSERT_NO_FATAL_FAILURE(giveFocus(control(kTabOrder[kTabStops - 1])));
    QImage before = window_->grab().toImage();
    for (const char16_t* name : kTabOrder) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = control(name);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        const QImage after = window_->grab().toImage();
        // At least a line all around the control, just outside it or on its edge; a blinking
        // caret alone is far less.
        const QRect area =
            QRect(focused->mapTo(window_, QPoint(0, 0)), focused->size()).adjusted(-4, -4, 4, 4);
        EXPECT_GE(clearChanges(before, after, area), 2 * (focused->width() + focused->height()))
            << focused->objectName().toStdString();
        before = after;
    }
}

INSTANTIATE_TEST_SUITE_P(List, FocusCueTest, testing::Bool(), withRowsName);

}  // namespace
}  // namespace quorvel
