// The Qt message boxes on the offscreen platform: their buttons, default and icon, and the answer
// that each key, click and the close box gives.
#include "ui/linux/qt_message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "platform/linux/gbk.h"
#include "support/hang_limit.h"

namespace quorvel {
namespace {

using test::kLimitMs;

// Turns a UTF-16 literal into a QString, so each expected Chinese text is written once and not
// passed through a narrow-string conversion.
QString qs(const char16_t* text) {
    return QString::fromUtf16(text);
}

// What the poll recorded from the first shown box; `shown` stays at 0 if no box was ever worked,
// which each test's ASSERT on it catches.
struct BoxSeen {
    int shown = 0;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// Shows the box for the request and works it with `act` from inside its loop, once it is shown.
MessageAnswer showAndAct(const MessageBoxRequest& request,
                         const std::function<void(QMessageBox&)>& act, BoxSeen& seen) {
    // A 1 ms timer fires while showQtMessageBox blocks, so it can find and work the box from
    // inside the loop that the box runs.
    QTimer poll;
    poll.setInterval(1);
    // The loop depth before the box is shown; a tick only counts once it comes from a loop nested
    // deeper than this, that is, from the box's own loop.
    const int levelOutside = QThread::currentThread()->loopLevel();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box is modal and visible, ticks outside its loop, and every tick after
        // the first handled one are ignored, so `act` runs at most once per box.
        if (box == nullptr || !box->isVisible() ||
            QThread::currentThread()->loopLevel() <= levelOutside || seen.shown > 0) {
            return;
        }
        // Counted before anything that spins events (qWaitForWindowActive, key clicks), so a tick
        // that fires inside those waits finds `shown` already at 1 and leaves.
        ++seen.shown;
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
        }
        // A box may have no default button; it is then recorded as an empty string, which the Ok
        // look cases expect.
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.icon = box->icon();
        seen.title = box->windowTitle();
        seen.text = box->text();
        // Keys go to the active window, so the box is activated first; if it never becomes active
        // the failure is recorded and `act` still runs, so the loop can end.
        box->activateWindow();
        if (!QTest::qWaitForWindowActive(box, kLimitMs)) {
            ADD_FAILURE() << "the box never became active";
        }
        act(*box);
    });
    poll.start();
    const MessageAnswer answer = showQtMessageBox(request);
    // Stopped only after the answer returns, so it cannot work a box shown later in another test.
    poll.stop();
    return answer;
}

// An action that sends a single key to the box.
std::function<void(QMessageBox&)> press(Qt::Key key) {
    return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
}

// Clicks the button whose caption matches; the caption is converted with textToQString so it
// matches the text the box shows.
std::function<void(QMessageBox&)> clickOn(const char* caption) {
    return [caption](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == textToQString(caption)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // If no caption matched, closing still ends the loop, and the test fails on its answer
        // instead of hanging.
        box.close();
    };
}

// Closes the box as its close box would, without any button.
void closeBox(QMessageBox& box) {
    box.close();
}

struct ButtonCase {
    const char* name;
    MessageButtons buttons;
    std::function<void(QMessageBox&)> act;
    MessageAnswer expected;
};

// Makes gtest print the case's name instead of the bytes of the struct.
void PrintTo(const ButtonCase& answerCase, std::ostream* out) {
    *out << answerCase.name;
}

class QtMessageBoxAnswerTest : public testing::TestWithParam<ButtonCase> {};

TEST_P(QtMessageBoxAnswerTest, GivesTheAnswerOfTheKeyOrButton) {
    BoxSeen seen;
    const MessageAnswer answer =
        showAndAct(MessageBoxRequest{"问题?", "标题", MessageIcon::Question, GetParam().buttons},
                   GetParam().act, seen);
    // Exactly one box must have been worked, so the answer comes from `act` and not from the loop
    // ending some other way.
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(answer, GetParam().expected);
}

// Return presses the default button, so YesNoEnter gives No and RetryOrCloseEnter gives Retry,
// matching the defaults that the look cases check; Esc and the close box give the same answers as
// Return.
INSTANTIATE_TEST_SUITE_P(
    Keys, QtMessageBoxAnswerTest,
    testing::Values(
        ButtonCase{"YesNoY", MessageButtons::YesNo, press(Qt::Key_Y), MessageAnswer::Yes},
        ButtonCase{"YesNoN", MessageButtons::YesNo, press(Qt::Key_N), MessageAnswer::No},
        ButtonCase{"YesNoEnter", MessageButtons::YesNo, press(Qt::Key_Return), MessageAnswer::No},
        ButtonCase{"YesNoEsc", MessageButtons::YesNo, press(Qt::Key_Escape), MessageAnswer::No},
        ButtonCase{"YesNoCloseBox", MessageButtons::YesNo, closeBox, MessageAnswer::No},
        ButtonCase{"YesNoClickYes", MessageButtons::YesNo, clickOn(kYesButton), MessageAnswer::Yes},
        ButtonCase{"RetryOrCloseR", MessageButtons::RetryOrClose, press(Qt::Key_R),
                   MessageAnswer::Retry},
        ButtonCase{"RetryOrCloseC", MessageButtons::RetryOrClose, press(Qt::Key_C),
                   MessageAnswer::Close},
        ButtonCase{"RetryOrCloseEnter", MessageButtons::RetryOrClose, press(Qt::Key_Return),
                   MessageAnswer::Retry},
        ButtonCase{"RetryOrCloseEsc", MessageButtons::RetryOrClose, press(Qt::Key_Escape),
                   MessageAnswer::Retry},
        ButtonCase{"RetryOrCloseCloseBox", MessageButtons::RetryOrClose, closeBox,
                   MessageAnswer::Retry},
        ButtonCase{"RetryOrCloseClickClose", MessageButtons::RetryOrClose, clickOn(kCloseButton),
                   MessageAnswer::Close},
        // A letter that no caption underlines answers nothing; Esc then does.
        ButtonCase{"YesNoOtherLetterThenEsc", MessageButtons::YesNo,
                   [](QMessageBox& box) {
                       // R underlines no caption of a Yes/No box, so the box stays open.
                       QTest::keyClick(&box, Qt::Key_R);
                       QTest::keyClick(&box, Qt::Key_Escape);
                   },
                   MessageAnswer::No},
        ButtonCase{"OkEnter", MessageButtons::Ok, press(Qt::Key_Return), MessageAnswer::Ok}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// The captions keep their & key markers, as QAbstractButton::text returns them.
struct LookCase {
    const char* name;
    MessageButtons buttons;
    MessageIcon icon;
    QStringList captions;
    QString defaultCaption;
    QMessageBox::Icon qtIcon;
};

void PrintTo(const LookCase& lookCase, std::ostream* out) {
    *out << lookCase.name;
}

class QtMessageBoxLookTest : public testing::TestWithParam<LookCase> {};

TEST_P(QtMessageBoxLookTest, ShowsTheCaptionsDefaultIconTitleAndText) {
    BoxSeen seen;
    // Esc only ends the box; the answer is not checked here.
    showAndAct(
        MessageBoxRequest{"第一行\r\n第二行", "保存失败", GetParam().icon, GetParam().buttons},
        press(Qt::Key_Escape), seen);
    ASSERT_EQ(seen.shown, 1);
    // Both lists are sorted, so the order in which the platform lays out the buttons does not
    // matter.
    QStringList captions = seen.buttons;
    captions.sort();
    QStringList expected = GetParam().captions;
    expected.sort();
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(seen.defaultButton, GetParam().defaultCaption);
    EXPECT_EQ(seen.icon, GetParam().qtIcon);
    EXPECT_EQ(seen.title, qs(u"保存失败"));
    // The request's "\r\n" must arrive in the box as a single "\n".
    EXPECT_EQ(seen.text, qs(u"第一行\n第二行"));
}

// An Ok box expects no default, so the default caption is the empty {}.
INSTANTIATE_TEST_SUITE_P(Boxes, QtMessageBoxLookTest,
                         testing::Values(LookCase{"YesNoQuestion",
                                                  MessageButtons::YesNo,
                                                  MessageIcon::Question,
                                                  {qs(u"是(&Y)"), qs(u"否(&N)")},
                                                  qs(u"否(&N)"),
                                                  QMessageBox::Question},
                                         LookCase{"RetryOrCloseError",
                                                  MessageButtons::RetryOrClose,
                                                  MessageIcon::Error,
                                                  {qs(u"重试(&R)"), qs(u"不保存, 关闭(&C)")},
                                                  qs(u"重试(&R)"),
                                                  QMessageBox::Critical},
                                         LookCase{"OkWarning",
                                                  MessageButtons::Ok,
                                                  MessageIcon::Warning,
                                                  {qs(u"OK")},
                                                  {},
                                                  QMessageBox::Warning},
                                         LookCase{"OkInformation",
                                                  MessageButtons::Ok,
                                                  MessageIcon::Information,
                                                  {qs(u"OK")},
                                                  {},
                                                  QMessageBox::Information}),
                         [](const testing::TestParamInfo<LookCase>& info) {
                             return std::string(info.param.name);
                         });

// As on Windows, Ctrl+C copies what the box says, for a mail or a search.
TEST(QtMessageBoxCopy, CtrlCCopiesTheTitleTextAndButtons) {
    // Cleared first, so text left in the clipboard from earlier cannot make the checks pass.
    QGuiApplication::clipboard()->clear();
    BoxSeen seen;
    const MessageAnswer answer = showAndAct(
        MessageBoxRequest{"无法保存\r\n第二行", "保存失败", MessageIcon::Error,
                          MessageButtons::RetryOrClose},
        [](QMessageBox& box) {
            // With the Control modifier, C must copy instead of pressing "不保存, 关闭(&C)".
            QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(&box, Qt::Key_Escape);
        },
        seen);
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(answer, MessageAnswer::Retry);  // Ctrl+C is no C: the box stayed until Esc
    // The copy starts with a rule, the title, a rule, the text with its "\r\n" turned into "\n",
    // and another rule.
    const QString rule = qs(u"---------------------------\n");
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(
        copied.startsWith(rule + qs(u"保存失败\n") + rule + qs(u"无法保存\n第二行\n") + rule))
        << copied.toStdString();
    // The button captions come after that, so only their presence is checked, not where they
    // stand.
    EXPECT_TRUE(copied.contains(qs(u"重试(&R)"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(qs(u"不保存, 关闭(&C)"))) << copied.toStdString();
}

// A box that ends without a button (the program's end closes every loop) gives the answer of a
// box that no one could answer: nothing is deleted, and a close that asks still ends.
struct EndCase {
    const char* name;
    MessageButtons buttons;
    MessageAnswer expected;
};

void PrintTo(const EndCase& endCase, std::ostream* out) {
    *out << endCase.name;
}

class QtMessageBoxEndTest : public testing::TestWithParam<EndCase> {};

// done(Rejected) ends the box's loop without pressing any button.
TEST_P(QtMessageBoxEndTest, ABoxEndedWithoutAButtonGivesTheAnswerOfNoOne) {
    BoxSeen seen;
    const MessageAnswer answer = showAndAct(
        MessageBoxRequest{"?", "t", MessageIcon::Question, GetParam().buttons},
        [](QMessageBox& box) { box.done(QDialog::Rejected); }, seen);
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(answer, GetParam().expected);
}

// For RetryOrClose the box ended by no one gives Close, while Esc and the close box give Retry;
// for YesNo all three give No.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtMessageBoxEndTest,
    testing::Values(EndCase{"YesNo", MessageButtons::YesNo, MessageAnswer::No},
                    EndCase{"RetryOrClose", MessageButtons::RetryOrClose, MessageAnswer::Close}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
