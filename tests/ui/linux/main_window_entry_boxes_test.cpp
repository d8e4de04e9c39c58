// The main window's entry boxes: the IP box's limit, long texts elsewhere, and one line each
// whether typed, pasted through the clipboard or composed.
#include "ui/linux/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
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
#include "support/temp_dir.h"
#include "ui/linux/main_window_fixture.h"

namespace quorvel {
namespace {

using MainWindowTest = MainWindowFixture;

// ---- Entry boxes ----------------------------------------------------------------------------

TEST_F(MainWindowTest, IpBoxTakesAtMostFifteenCharactersTypedOrPasted) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    QLineEdit* box = control<QLineEdit>(u"编辑框_IP");
    ASSERT_NO_FATAL_FAILURE(giveFocus(box));
    QTest::keyClicks(box, "123.123.123.1234");
    EXPECT_EQ(box->text(), qs(u"123.123.123.123"));

    box->clear();
    // A paste that runs past the limit is cut to 15 characters rather than refused. Only the
    // trailing "1" of this 16-character text is lost.
    QApplication::clipboard()->setText(qs(u"255.255.255.2551"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), qs(u"255.255.255.255"));
}

TEST_F(MainWindowTest, OtherEntryBoxesTakeLongTexts) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    // The typed text is 10 characters repeated 30 times, so 300 in all. The pasted text is 11
    // characters repeated 40 times, so 440. Both are far past 15, so these three boxes must not
    // share the IP box's limit.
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

// Giving the size explicitly keeps embedded zero characters in the string. The size counts UTF-16
// units, including each zero: u"pw\0next" is 7.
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
    // The menu opens at the box's centre, with that point mapped to global coordinates. The test
    // relies on the menu being the active popup once sendEvent returns.
    const QPoint at = box->rect().center();
    QContextMenuEvent press(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &press);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu";
    QAction* paste = nullptr;
    // The item is matched by its untranslated text with the mnemonic ampersand. If more than one
    // item matches, the last one is used.
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("&Paste"))) {
            paste = action;
        }
    }
    ASSERT_NE(paste, nullptr) << "no paste item";
    paste->trigger();
    // The menu is closed so that it does not stay open while the next route runs.
    menu->close();
}

class PasteTest : public MainWindowFixture, public testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, KeepsTheFirstLineAtTheCursorAsOneUndoableStep) {
    const PasteCase& paste = GetParam();
    ASSERT_NO_FATAL_FAILURE(showActive());
    QLineEdit* box = control<QLineEdit>(u"编辑框_密码");
    ASSERT_NO_FATAL_FAILURE(giveFocus(box));
    // The clipboard is set once, and all three routes read the same text from it.
    QApplication::clipboard()->setText(paste.clipboard);
    for (PasteRoute route : {PasteRoute::CtrlV, PasteRoute::ShiftInsert, PasteRoute::ContextMenu}) {
        // Each route starts from "abXY" with the cursor after "b". For "CrLf", the paste gives
        // "abpwXY" and leaves the cursor at 4.
        box->setText(qs(u"abXY"));
        box->setCursorPosition(2);
        ASSERT_NO_FATAL_FAILURE(pasteBy(route, box)) << routeName(route);
        EXPECT_EQ(box->text(), qs(u"ab") + paste.kept + qs(u"XY")) << routeName(route);
        EXPECT_EQ(box->cursorPosition(), 2 + paste.kept.size()) << routeName(route);
        // A single Ctrl+Z restoring "abXY" shows that the trimmed paste counts as one undo step.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->text(), qs(u"abXY")) << "undo after " << routeName(route);
    }
    // Over a selection, the first line takes its place.
    box->setText(qs(u"abXY"));
    // This selects "bX", which the pasted first line replaces, leaving "a", then the kept text,
    // then "Y".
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
    // The 29 units are "a.example.org" (13), a zero, CR and LF (3), then "b.example.org" (13). The
    // check shows that setText also keeps only the first line.
    box->setText(withZero(u"a.example.org\0\r\nb.example.org", 29));
    EXPECT_EQ(box->text(), qs(u"a.example.org"));

    box->setText(qs(u"abXY"));
    box->setCursorPosition(2);
    QInputMethodEvent composed;
    // Only "域" survives the commit. The cursor moves from 2 to 3, just past the single inserted
    // character.
    composed.setCommitString(qs(u"域\n名"));
    QApplication::sendEvent(box, &composed);
    EXPECT_EQ(box->text(), qs(u"ab域XY"));
    EXPECT_EQ(box->cursorPosition(), 3);
}

TEST_F(MainWindowTest, AnAccountPastedIntoTheBoxesIsAddedAndSavedAsOneLine) {
    ASSERT_NO_FATAL_FAILURE(showActive());
    // Each box gets a paste containing a zero character or a line break. If any of it leaked
    // through, the password's "|x|y|z" would add fields or break the saved row.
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
    // The account file is read only after the window is gone. The test expects exactly one
    // CRLF-ended row holding the four kept fields.
    window_->close();
    ASSERT_TRUE(waitUntilWindowGone());
    EXPECT_EQ(readFileBytes(accountFile()), "neu|pw|new.example.org|198.51.100.4\r\n");
}

}  // namespace
}  // namespace quorvel
