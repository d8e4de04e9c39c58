// The list's popup menu on the offscreen platform: where it opens, from the mouse and from the
// keyboard, which row its "删除" takes, and the question before its "清空".
#include <QAction>
#include <QMenu>
#include <QThread>
#include <QTimer>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "support/box_recorder.h"
#include "support/rows_to_save.h"
#include "ui/linux/main_window_fixture.h"

namespace quorvel {
namespace {

using MainWindowTest = MainWindowFixture;

struct PopupSeen {
    int openings = 0;
    QString objectName;
    QStringList items;
    int separators = 0;
    QPoint topLeft;
};

// `open` presses what opens the popup; `act` then works each popup that it opens (menus block in
// exec(), so a timer started before the press finds them). What is seen is the first popup's.
PopupSeen popupFrom(const std::function<void()>& open, const std::function<void(QMenu&)>& act) {
    PopupSeen seen;
    QTimer poll;
    poll.setInterval(1);
    const int levelOutside = QThread::currentThread()->loopLevel();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Only inside the menu's own loop: a menu closed while it is still being shown would
        // never leave its loop.
        if (menu == nullptr || !menu->isVisible() ||
            QThread::currentThread()->loopLevel() <= levelOutside) {
            return;
        }
        if (++seen.openings == 1) {
            seen.objectName = menu->objectName();
            seen.topLeft = menu->geometry().topLeft();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    ++seen.separators;
                } else {
                    seen.items << action->text();
                }
            }
        }
        act(*menu);
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

// A right-button press on the list, and its release once the popup has closed.
PopupSeen rightPressOnList(QTableView* list, QPoint at, const std::function<void(QMenu&)>& act) {
    const PopupSeen seen = popupFrom(
        [&] { QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, at); }, act);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    return seen;
}

std::function<void(QMenu&)> choose(const char16_t* item) {
    return [item](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->text() == QString::fromUtf16(item)) {
                QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                                  menu.actionGeometry(action).center());
                return;
            }
        }
        menu.close();  // not there: the missing item shows in what was seen
    };
}

void closeWithoutChoice(QMenu& menu) {
    QTest::keyClick(&menu, Qt::Key_Escape);
}

QPoint rowCentre(QTableView* list, int row) {
    return list->visualRect(list->model()->index(row, UserName)).center();
}

TEST_F(MainWindowTest, RightPressOnEmptyListOpensThePopupBelowRightOfThePointer) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    const QPoint at(40, 60);
    const PopupSeen seen = rightPressOnList(list, at, closeWithoutChoice);
    EXPECT_EQ(seen.openings, 1);
    EXPECT_EQ(seen.objectName, qs(u"listPopupMenu"));
    EXPECT_EQ(seen.items, QStringList({qs(u"删除"), qs(u"清空")}));
    EXPECT_EQ(seen.separators, 0);
    EXPECT_EQ(seen.topLeft, list->viewport()->mapToGlobal(at) + QPoint(3, 3));
    // Esc inside the popup closes only the popup.
    EXPECT_FALSE(guard_.isNull());
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWindowTest, PopupClosedWithoutChoiceChangesNothing) {
    addRows(test::kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(list, 0));
    ASSERT_EQ(window_->accountList()->selectedRow(), 0);
    const QPoint at = rowCentre(list, 0);
    const PopupSeen seen = rightPressOnList(list, at, closeWithoutChoice);
    EXPECT_EQ(seen.openings, 1);
    EXPECT_EQ(seen.topLeft, list->viewport()->mapToGlobal(at) + QPoint(3, 3));
    EXPECT_EQ(window_->accountList()->rowCount(), 2);
}

TEST_F(MainWindowTest, PopupDeleteRemovesTheSelectedRow) {
    addRows({{"甲", "1", "a", "", ""}, {"乙", "2", "b", "", ""}, {"丙", "3", "c", "", ""}});
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(list, 1));
    ASSERT_EQ(window_->accountList()->selectedRow(), 1);
    ASSERT_EQ(rightPressOnList(list, rowCentre(list, 1), choose(u"删除")).openings, 1);
    AccountList& accounts = *window_->accountList();
    ASSERT_EQ(accounts.rowCount(), 2);
    EXPECT_EQ(accounts.getCell(0, UserName), "甲");
    EXPECT_EQ(accounts.getCell(1, UserName), "丙");
    EXPECT_EQ(accounts.getCell(1, Domain), "c");
}

TEST_F(MainWindowTest, PopupDeleteWithoutSelectionRemovesNothing) {
    addRows({{"甲", "1", "a", "", ""}, {"乙", "2", "b", "", ""}});
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    ASSERT_EQ(window_->accountList()->selectedRow(), -1);
    // Below the rows: the press hits no row.
    ASSERT_EQ(rightPressOnList(list, QPoint(40, 300), choose(u"删除")).openings, 1);
    EXPECT_EQ(window_->accountList()->rowCount(), 2);
}

// ---- The row the popup is for ---------------------------------------------------------------

constexpr int kNoRow = -1;

struct PointerCase {
    const char* name;
    int selectedBefore;  // clicked with the left button first, or kNoRow
    int pressedRow;      // under the right button, or kNoRow for the empty space below the rows
    std::vector<Text> leftAfterDelete;
};

void PrintTo(const PointerCase& pointerCase, std::ostream* out) {
    *out << pointerCase.name;
}

class RightPressTest : public MainWindowFixture, public testing::WithParamInterface<PointerCase> {};

TEST_P(RightPressTest, SelectsTheRowUnderThePointerBeforeThePopupSoDeleteRemovesThatRow) {
    addRows({{"甲", "1", "a", "", ""}, {"乙", "2", "b", "", ""}, {"丙", "3", "c", "", ""}});
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    AccountList& accounts = *window_->accountList();
    if (GetParam().selectedBefore != kNoRow) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          rowCentre(list, GetParam().selectedBefore));
        ASSERT_EQ(accounts.selectedRow(), GetParam().selectedBefore);
    }
    const QPoint at =
        GetParam().pressedRow == kNoRow ? QPoint(40, 300) : rowCentre(list, GetParam().pressedRow);
    int selectedInPopup = -2;
    const auto act = [&](QMenu& menu) {
        selectedInPopup = accounts.selectedRow();
        choose(u"删除")(menu);
    };
    ASSERT_EQ(rightPressOnList(list, at, act).openings, 1);
    EXPECT_EQ(selectedInPopup, GetParam().pressedRow);
    std::vector<Text> left;
    for (int row = 0; row < accounts.rowCount(); ++row) {
        left.push_back(accounts.getCell(row, UserName));
    }
    EXPECT_EQ(left, GetParam().leftAfterDelete);
    // The press went to the popup alone: the row that moved under the pointer is not selected.
    EXPECT_EQ(accounts.selectedRow(), kNoRow);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RightPressTest,
    testing::Values(PointerCase{"AnotherRowThanTheSelected", 0, 2, {"甲", "乙"}},
                    PointerCase{"ARowWhileNoneIsSelected", kNoRow, 1, {"甲", "丙"}},
                    PointerCase{"EmptySpaceWhileARowIsSelected", 1, kNoRow, {"甲", "乙", "丙"}}),
    [](const testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int selected;  // or kNoRow
    std::vector<Text> leftAfterDelete;
};

void PrintTo(const KeyCase& keyCase, std::ostream* out) {
    *out << keyCase.name;
}

class PopupKeyTest : public MainWindowFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(PopupKeyTest, OpensThePopupAtTheSelectedRowWhereverThePointerIs) {
    addRows({{"甲", "1", "a", "", ""}, {"乙", "2", "b", "", ""}, {"丙", "3", "c", "", ""}});
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    AccountList& accounts = *window_->accountList();
    if (GetParam().selected != kNoRow) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          rowCentre(list, GetParam().selected));
    }
    // Below right of a point on the row, or of the list's corner when no row is selected.
    const QRect row =
        GetParam().selected == kNoRow
            ? QRect(list->viewport()->mapToGlobal(QPoint(0, 0)), QSize(1, 1))
            : QRect(list->viewport()->mapToGlobal(
                        list->visualRect(list->model()->index(GetParam().selected, UserName))
                            .topLeft()),
                    list->visualRect(list->model()->index(0, UserName)).size());
    ASSERT_NO_FATAL_FAILURE(giveFocus(list));
    const PopupSeen seen = popupFrom(
        [&] { QTest::keyClick(list, GetParam().key, GetParam().modifiers); }, choose(u"删除"));
    ASSERT_EQ(seen.openings, 1);
    EXPECT_EQ(seen.objectName, qs(u"listPopupMenu"));
    EXPECT_TRUE(row.translated(3, 3).contains(seen.topLeft))
        << seen.topLeft.x() << "," << seen.topLeft.y();
    std::vector<Text> left;
    for (int r = 0; r < accounts.rowCount(); ++r) {
        left.push_back(accounts.getCell(r, UserName));
    }
    EXPECT_EQ(left, GetParam().leftAfterDelete);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PopupKeyTest,
    testing::Values(
        KeyCase{"MenuKey", Qt::Key_Menu, Qt::NoModifier, 2, {"甲", "乙"}},
        KeyCase{"ShiftF10", Qt::Key_F10, Qt::ShiftModifier, 1, {"甲", "丙"}},
        KeyCase{
            "MenuKeyWithoutSelection", Qt::Key_Menu, Qt::NoModifier, kNoRow, {"甲", "乙", "丙"}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, F10WithoutShiftOpensNoPopup) {
    addRows({{"甲", "1", "a", "", ""}});
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    ASSERT_NO_FATAL_FAILURE(giveFocus(list));
    const PopupSeen seen =
        popupFrom([&] { QTest::keyClick(list, Qt::Key_F10); }, closeWithoutChoice);
    EXPECT_EQ(seen.openings, 0);
}

// ---- Clear ----------------------------------------------------------------------------------

struct ClearCase {
    const char* name;
    MessageAnswer answer;
    bool cleared;
};

void PrintTo(const ClearCase& clearCase, std::ostream* out) {
    *out << clearCase.name;
}

class PopupClearTest : public MainWindowFixture, public testing::WithParamInterface<ClearCase> {};

TEST_P(PopupClearTest, AsksFirstAndOnlyYesEmptiesTheListAndDeletesTheAccountFile) {
    const std::string file = "用户甲|密码甲|a.example.org|\r\nu|p|b.example.org|\r\n";
    writeFileBytes(accountFile(), file);
    window_->runCreatedEvent();
    ASSERT_EQ(window_->accountList()->rowCount(), 2);
    ASSERT_NO_FATAL_FAILURE(showActive());
    test::BoxRecorder boxes;
    boxes.answers = {GetParam().answer};
    ASSERT_EQ(rightPressOnList(listView(), QPoint(40, 300), choose(u"清空")).openings, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes.boxes[0].icon, MessageIcon::Question);
    EXPECT_NE(boxes.boxes[0].text.find(accountFile()), Text::npos) << boxes.boxes[0].text;
    EXPECT_EQ(window_->accountList()->rowCount(), GetParam().cleared ? 0 : 2);
    EXPECT_EQ(window_->accountList()->selectedRow(), -1);
    EXPECT_EQ(accountFileExists(), !GetParam().cleared);
    if (!GetParam().cleared) {
        EXPECT_EQ(readFileBytes(accountFile()), file);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, PopupClearTest,
                         testing::Values(ClearCase{"Yes", MessageAnswer::Yes, true},
                                         ClearCase{"No", MessageAnswer::No, false}),
                         [](const testing::TestParamInfo<ClearCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvel
