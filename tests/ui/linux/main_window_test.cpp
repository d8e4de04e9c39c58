// The real main window on the offscreen platform: its controls and looks, and the account file
// that its created event loads.
#include "ui/linux/main_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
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
#include "platform/linux/gbk.h"
#include "support/expected_controls.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window_fixture.h"
#include "ui/status_column.h"

namespace quorvel {
namespace {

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
    const int widths[] = {100, 100, 100, 90};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), titles[column]);
    }
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->horizontalHeader()->sectionSize(column), widths[column]);
    }
    // The status column is as wide as its texts need, never narrower than its table width.
    EXPECT_GE(list->horizontalHeader()->sectionSize(Status), 90);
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

// In the window's font, and again in one twice as large, as at 192 dots per inch: each text the
// status column can hold is drawn whole, with the margins the view's delegate asks for, and
// hovering the cell shows it whole as well. The other columns keep their tooltips to themselves.
TEST_F(MainWindowTest, StatusColumnShowsEachOfItsTextsWholeWithATooltip) {
    QTableView* list = listView();
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(showActive());
    const std::vector<Text> texts = statusColumnTexts();
    std::vector<test::Cells> rows;
    for (const Text& text : texts) {
        rows.push_back({"user", "password", "example.org", "", text});
    }
    addRows(rows);
    const QAbstractItemModel* model = list->model();
    const QFont windowFont = window_->font();
    QFont doubled = windowFont;
    doubled.setPixelSize(2 * QFontInfo(windowFont).pixelSize());
    for (const QFont& font : {windowFont, doubled}) {
        window_->setFont(font);
        ASSERT_EQ(QFontInfo(list->font()).pixelSize(), QFontInfo(font).pixelSize());
        const int columnWidth = list->horizontalHeader()->sectionSize(Status);
        for (int row = 0; row < static_cast<int>(texts.size()); ++row) {
            const QModelIndex cell = model->index(row, Status);
            const QString whole = textToQString(texts[static_cast<std::size_t>(row)]);
            SCOPED_TRACE(whole.toStdString() + " in a font of " +
                         std::to_string(QFontInfo(font).pixelSize()) + " pixels");
            ASSERT_EQ(model->data(cell).toString(), whole);
            QStyleOptionViewItem option;
            option.initFrom(list);
            option.font = list->font();
            EXPECT_LE(list->itemDelegate()->sizeHint(option, cell).width(), columnWidth);
            EXPECT_EQ(model->data(cell, Qt::ToolTipRole).toString(), whole);
            EXPECT_FALSE(model->data(model->index(row, Password), Qt::ToolTipRole).isValid());
        }
    }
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

}  // namespace
}  // namespace quorvel
