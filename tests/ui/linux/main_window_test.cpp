// The real main window on the offscreen platform: its controls, looks and keys, and the account
// file that its created event loads and its closing saves.
#include "ui/linux/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "platform/linux/gbk.h"
#include "support/expected_controls.h"
#include "support/refused_port.h"
#include "support/rows_to_save.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window_fixture.h"

namespace quorvel {
namespace {

QRgb rgbAt(const QImage& image, QPoint point) {
    return image.pixel(point) & 0xFFFFFF;
}

// Within a few steps of each channel: text is drawn antialiased, and the style may tint a frame.
bool near(QRgb actual, QRgb expected, int tolerance) {
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

bool containsColour(const QImage& image, const QRect& area, QRgb rgb, int tolerance) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(rgbAt(image, {x, y}), rgb, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

// ---- Controls -------------------------------------------------------------------------------

using test::ExpectedControl;
using test::kExpectedControls;
using test::Kind;

class MainWindowControlTest : public MainWindowFixture,
                              public testing::WithParamInterface<ExpectedControl> {};

TEST_P(MainWindowControlTest, HasItsNameParentGeometryKindAndText) {
    const ExpectedControl& expected = GetParam();
    QWidget* widget = window_->findChild<QWidget*>(textToQString(expected.name));
    ASSERT_NE(widget, nullptr);
    QWidget* parent = expected.inGroup ? control(u"分组框1") : static_cast<QWidget*>(window_);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(widget->parentWidget(), parent);
    EXPECT_EQ(widget->geometry(),
              QRect(expected.left, expected.top, expected.width, expected.height));
    const QString text = textToQString(expected.text);
    switch (expected.kind) {
        case Kind::ReportList:
            EXPECT_NE(qobject_cast<QTableView*>(widget), nullptr);
            break;
        case Kind::GroupBox: {
            auto* group = qobject_cast<QGroupBox*>(widget);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), text);
            break;
        }
        case Kind::Label: {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), text);
            EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
            EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
            break;
        }
        case Kind::EntryBox: {
            auto* box = qobject_cast<QLineEdit*>(widget);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), text);
            // Every box shows what is typed, the password too.
            EXPECT_EQ(box->echoMode(), QLineEdit::Normal);
            EXPECT_FALSE(box->isReadOnly());
            break;
        }
        case Kind::PushButton: {
            auto* button = qobject_cast<QPushButton*>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), text);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryControl, MainWindowControlTest, testing::ValuesIn(kExpectedControls),
                         [](const testing::TestParamInfo<ExpectedControl>& info) {
                             return std::string(info.param.role);
                         });

// ---- The window -----------------------------------------------------------------------------

using MainWindowTest = MainWindowFixture;

TEST_F(MainWindowTest, CaptionNamesTheProgramWithACredit) {
    const QString caption = window_->windowTitle();
    EXPECT_TRUE(caption.startsWith(u"Quorvel V1.0 ")) << caption.toStdString();
    EXPECT_GT(caption.size(), qs(u"Quorvel V1.0 ").size()) << "no credit after the version";
}

TEST_F(MainWindowTest, IsAFixedSizeWindowWithoutMaximiseButton) {
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Until the frame is known, the client area leaves room for a frame like Windows draws.
    EXPECT_EQ(window_->size(), QSize(637, 389));
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    ASSERT_NO_FATAL_FAILURE(showActive());
    // Once shown, frame and client make up the outer size; with no frame drawn, the client
    // keeps its first size.
    const QSize frame = window_->frameGeometry().size() - window_->size();
    EXPECT_EQ(window_->frameGeometry().size(), frame.isNull() ? QSize(637, 389) : QSize(643, 418))
        << "frame " << frame.width() << "x" << frame.height();
    EXPECT_EQ(window_->minimumSize(), window_->size());
    EXPECT_EQ(window_->maximumSize(), window_->size());
}

TEST_F(MainWindowTest, StartsCentredOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    const QRect screen = window_->screen()->geometry();
    const QPoint expected(screen.left() + (screen.width() - 643) / 2,
                          screen.top() + (screen.height() - 418) / 2);
    EXPECT_EQ(window_->frameGeometry().topLeft(), expected);
}

TEST_F(MainWindowTest, IconHasTheSmallAndTheLargeSize) {
    const QList<QSize> sizes = window_->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

TEST_F(MainWindowTest, ColoursOfWindowLabelsListAndEntryBoxes) {
    constexpr QRgb kBlue = 0x0088FF;
    constexpr QRgb kYellow = 0xFFFF00;
    constexpr QRgb kListBlue = 0x0000FF;
    EXPECT_EQ(window_->palette().color(QPalette::Window).rgb() & 0xFFFFFF, kBlue);
    for (const char16_t* name : {u"标签1", u"标签2", u"标签3", u"标签4"}) {
        QLabel* label = control<QLabel>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, kYellow);
        EXPECT_EQ(label->palette().color(QPalette::Window).rgb() & 0xFFFFFF, kBlue)
            << "a label's background is the window's colour";
    }
    QTableView* list = listView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->palette().color(QPalette::Text).rgb() & 0xFFFFFF, kYellow);
    EXPECT_EQ(list->palette().color(QPalette::Base).rgb() & 0xFFFFFF, kListBlue);
    for (const char16_t* name : {u"编辑框_用户名", u"编辑框_密码", u"编辑框_域名", u"编辑框_IP"}) {
        QLineEdit* box = control<QLineEdit>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->palette().color(QPalette::Text).rgb() & 0xFFFFFF, 0x000000u);
        EXPECT_EQ(box->palette().color(QPalette::Base).rgb() & 0xFFFFFF, 0xFFFFFFu);
    }

    // And what is drawn. Glyph edges blend with the background, so text is looked for as a pixel
    // close to its colour; a background is the colour itself.
    constexpr int kGlyph = 24;
    addRows({{"IIIIHHHH", "", "", "", ""}});
    control<QLineEdit>(u"编辑框_域名")->setText(qs(u"IIIIHHHH"));
    ASSERT_NO_FATAL_FAILURE(showActive());
    const QImage image = window_->grab().toImage();
    EXPECT_EQ(rgbAt(image, {2, 380}), kBlue) << "window background";
    const QRect groupArea(control(u"分组框1")->geometry());
    EXPECT_EQ(rgbAt(image, groupArea.bottomLeft() + QPoint(60, 3)), kBlue) << "beside the group";
    QLabel* ipLabel = control<QLabel>(u"标签4");
    const QRect ipLabelArea(ipLabel->mapTo(window_, QPoint(0, 0)), ipLabel->size());
    EXPECT_TRUE(containsColour(image, ipLabelArea, kYellow, kGlyph)) << "label text";
    EXPECT_EQ(rgbAt(image, ipLabelArea.topLeft()), kBlue)
        << "label background " << std::hex << rgbAt(image, ipLabelArea.topLeft());
    const QPoint viewportOrigin = list->viewport()->mapTo(window_, QPoint(0, 0));
    EXPECT_EQ(rgbAt(image, viewportOrigin + QPoint(250, 300)), kListBlue) << "list background";
    const QRect cell =
        list->visualRect(list->model()->index(0, UserName)).translated(viewportOrigin);
    EXPECT_TRUE(containsColour(image, cell, kYellow, kGlyph)) << "list text";
    QLineEdit* emptyBox = control<QLineEdit>(u"编辑框_IP");
    const QRect emptyBoxArea(emptyBox->mapTo(window_, QPoint(0, 0)), emptyBox->size());
    EXPECT_EQ(rgbAt(image, emptyBoxArea.center()), 0xFFFFFFu) << "entry box background";
    QLineEdit* filledBox = control<QLineEdit>(u"编辑框_域名");
    const QRect filledBoxArea(filledBox->mapTo(window_, QPoint(0, 0)), filledBox->size());
    EXPECT_TRUE(containsColour(image, filledBoxArea, 0x000000, kGlyph)) << "entry box text";
}

TEST_F(MainWindowTest, ListHasFiveFixedColumnsAndSelectsSingleWholeRows) {
    QTableView* list = listView();
    ASSERT_NE(list, nullptr);
    const QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->columnCount(), 5);
    const QString titles[] = {qs(u"用户名"), qs(u"密码"), qs(u"域名"), qs(u"IP"), qs(u"更新状态")};
    const int widths[] = {100, 100, 100, 90, 90};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), titles[column]);
        EXPECT_EQ(list->horizontalHeader()->sectionSize(column), widths[column]);
    }
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(list->showGrid());
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_FALSE(list->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(model->rowCount(), 0) << "the list starts empty";
    ASSERT_NO_FATAL_FAILURE(showActive());
    EXPECT_TRUE(list->horizontalHeader()->isVisible());

    // A click on a column title does not reorder the rows.
    addRows({{"b", "", "", "", ""}, {"a", "", "", "", ""}, {"c", "", "", "", ""}});
    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionPosition(0) + 10, header->height() / 2));
    AccountList& accounts = *window_->accountList();
    EXPECT_EQ(accounts.getCell(0, UserName), "b");
    EXPECT_EQ(accounts.getCell(1, UserName), "a");
    EXPECT_EQ(accounts.getCell(2, UserName), "c");
}

TEST_F(MainWindowTest, CreatedEventLoadsTheAccountFileGivenToTheWindow) {
    writeFileBytes(accountFile(),
                   "用户甲|密码甲|a.example.org|10.0.0.1\r\n"
                   "user2|p|乙.example.org\r\n");
    window_->runCreatedEvent();
    AccountList& list = *window_->accountList();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.getCell(0, UserName), "用户甲");
    EXPECT_EQ(list.getCell(0, Password), "密码甲");
    EXPECT_EQ(list.getCell(0, Domain), "a.example.org");
    EXPECT_EQ(list.getCell(0, Ip), "10.0.0.1");
    EXPECT_EQ(list.getCell(0, Status), "");
    EXPECT_EQ(list.getCell(1, UserName), "user2");
    EXPECT_EQ(list.getCell(1, Domain), "乙.example.org");
    EXPECT_EQ(list.getCell(1, Ip), "");
    // The view shows what was loaded.
    EXPECT_EQ(listView()->model()->data(listView()->model()->index(0, UserName)).toString(),
              qs(u"用户甲"));
}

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

TEST_F(MainWindowTest, ListScrollBarsKeepThePlatformsColours) {
    std::vector<test::Cells> rows;
    for (int i = 0; i < 40; ++i) {
        rows.push_back({"user" + std::to_string(i), "pw", "a.example.org", "", ""});
    }
    addRows(rows);
    ASSERT_NO_FATAL_FAILURE(showActive());
    QTableView* list = listView();
    for (QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
        const QPalette platform = QApplication::palette(bar);
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Button, QPalette::Window,
              QPalette::Text, QPalette::Base, QPalette::Light, QPalette::Dark, QPalette::Shadow}) {
            EXPECT_EQ(bar->palette().color(QPalette::Active, role),
                      platform.color(QPalette::Active, role))
                << bar->orientation() << " role " << role;
        }
    }
    // The arrows, the handle and the groove: nothing of the window's yellow.
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QImage image = bar->grab().toImage();
    EXPECT_FALSE(containsColour(image, image.rect(), 0xFFFF00, 96)) << "yellow in the scroll bar";
}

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

// ---- Entry boxes ----------------------------------------------------------------------------

TEST_F(MainWindowTest, IpBoxTakesAtMostFifteenCharactersTypedOrPasted) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    QLineEdit* box = control<QLineEdit>(u"编辑框_IP");
    ASSERT_NO_FATAL_FAILURE(giveFocus(box));
    QTest::keyClicks(box, "123.123.123.1234");
    EXPECT_EQ(box->text(), qs(u"123.123.123.123"));

    box->clear();
    QApplication::clipboard()->setText(qs(u"255.255.255.2551"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), qs(u"255.255.255.255"));
}

TEST_F(MainWindowTest, OtherEntryBoxesTakeLongTexts) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    const QString typed = qs(u"user.name-").repeated(30);
    const QString pasted = qs(u"域名-example-").repeated(40);
    for (const char16_t* name : {u"编辑框_用户名", u"编辑框_密码", u"编辑框_域名"}) {
        QLineEdit* box = control<QLineEdit>(name);
        ASSERT_NO_FATAL_FAILURE(giveFocus(box));
        QTest::keyClicks(box, typed);
        EXPECT_EQ(box->text(), typed);
        box->clear();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), pasted);
    }
}

// ---- Entry boxes: one line each -------------------------------------------------------------

struct PasteCase {
    const char* name;
    QString clipboard;
    QString kept;  // what the box takes of it
};

void PrintTo(const PasteCase& paste, std::ostream* out) {
    *out << paste.name;
}

QString withZero(const char16_t* text, qsizetype size) {
    return QString::fromUtf16(text, size);
}

const PasteCase kPasteCases[] = {
    {"OneLine", qs(u"pw"), qs(u"pw")},
    {"CrLf", qs(u"pw\r\nnext"), qs(u"pw")},
    {"Lf", qs(u"pw\nnext\n"), qs(u"pw")},
    {"Cr", qs(u"pw\rnext"), qs(u"pw")},
    {"ZeroCharacter", withZero(u"pw\0next", 7), qs(u"pw")},
    {"ChineseThenZeroAndCrLf", withZero(u"密码\0\r\nx", 6), qs(u"密码")},
    {"LineBreakFirst", qs(u"\r\nnext"), QString()},
};

enum class PasteRoute { CtrlV, ShiftInsert, ContextMenu };

const char* routeName(PasteRoute route) {
    switch (route) {
        case PasteRoute::CtrlV:
            return "Ctrl+V";
        case PasteRoute::ShiftInsert:
            return "Shift+Insert";
        case PasteRoute::ContextMenu:
            break;
    }
    return "the box's menu";
}

// Pastes the clipboard into the box as a user would.
void pasteBy(PasteRoute route, QLineEdit* box) {
    switch (route) {
        case PasteRoute::CtrlV:
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            return;
        case PasteRoute::ShiftInsert:
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            return;
        case PasteRoute::ContextMenu:
            break;
    }
    const QPoint at = box->rect().center();
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &press);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu";
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("&Paste"))) {
            paste = action;
        }
    }
    ASSERT_NE(paste, nullptr) << "no paste item";
    paste->trigger();
    menu->close();
}

class PasteTest : public MainWindowFixture, public testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, KeepsTheFirstLineAtTheCursorAsOneUndoableStep) {
    const PasteCase& paste = GetParam();
    ASSERT_NO_FATAL_FAILURE(showActive());
    QLineEdit* box = control<QLineEdit>(u"编辑框_密码");
    ASSERT_NO_FATAL_FAILURE(giveFocus(box));
    QApplication::clipboard()->setText(paste.clipboard);
    for (PasteRoute route : {PasteRoute::CtrlV, PasteRoute::ShiftInsert, PasteRoute::ContextMenu}) {
        box->setText(qs(u"abXY"));
        box->setCursorPosition(2);
        ASSERT_NO_FATAL_FAILURE(pasteBy(route, box)) << routeName(route);
        EXPECT_EQ(box->text(), qs(u"ab") + paste.kept + qs(u"XY")) << routeName(route);
        EXPECT_EQ(box->cursorPosition(), 2 + paste.kept.size()) << routeName(route);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->text(), qs(u"abXY")) << "undo after " << routeName(route);
    }
    // Over a selection, the first line takes its place.
    box->setText(qs(u"abXY"));
    box->setSelection(1, 2);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), qs(u"a") + paste.kept + qs(u"Y"));
}

INSTANTIATE_TEST_SUITE_P(Clipboards, PasteTest, testing::ValuesIn(kPasteCases),
                         [](const testing::TestParamInfo<PasteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MainWindowTest, TextSetOrComposedIntoABoxKeepsItsFirstLine) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    QLineEdit* box = control<QLineEdit>(u"编辑框_域名");
    ASSERT_NO_FATAL_FAILURE(giveFocus(box));
    box->setText(withZero(u"a.example.org\0\r\nb.example.org", 29));
    EXPECT_EQ(box->text(), qs(u"a.example.org"));

    box->setText(qs(u"abXY"));
    box->setCursorPosition(2);
    QInputMethodEvent composed;
    composed.setCommitString(qs(u"域\n名"));
    QApplication::sendEvent(box, &composed);
    EXPECT_EQ(box->text(), qs(u"ab域XY"));
    EXPECT_EQ(box->cursorPosition(), 3);
}

TEST_F(MainWindowTest, AnAccountPastedIntoTheBoxesIsAddedAndSavedAsOneLine) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    const std::pair<const char16_t*, QString> pasted[] = {
        {u"编辑框_用户名", withZero(u"neu\0junk", 8)},
        {u"编辑框_密码", qs(u"pw\r\nnext|x|y|z")},
        {u"编辑框_域名", qs(u"new.example.org\nother.example.org")},
        // Longer than the box takes: the limit cuts it first, then the line ends.
        {u"编辑框_IP", qs(u"198.51.100.4\r\n10.0.0.1")},
    };
    for (const auto& [name, text] : pasted) {
        QLineEdit* box = control<QLineEdit>(name);
        ASSERT_NO_FATAL_FAILURE(giveFocus(box));
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_EQ(window_->entryText(EntryBox::UserName), "neu");
    EXPECT_EQ(window_->entryText(EntryBox::Ip), "198.51.100.4");
    QTest::mouseClick(control(u"按钮1"), Qt::LeftButton);
    ASSERT_EQ(window_->accountList()->rowCount(), 1);
    window_->close();
    ASSERT_TRUE(waitUntilWindowGone());
    EXPECT_EQ(readFileBytes(accountFile()), "neu|pw|new.example.org|198.51.100.4\r\n");
}

}  // namespace
}  // namespace quorvel
