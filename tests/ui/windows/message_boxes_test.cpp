// The program's boxes that ask: the program's button captions with their keys, the safe default,
// texts with characters that GBK lacks, answered as a user answers them, from the keyboard and
// with the mouse.
#include "ui/windows/message_boxes.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "platform/windows/wide_text.h"
#include "ui/windows/win32_test_support.h"

namespace quorvel::test {
namespace {

// How the user thread answers the box: a letter key with its character, Enter, a click at a
// button's centre, or Esc.
enum class Gesture { Key, Enter, Click, Esc };

struct AnswerCase {
    const char* name;
    MessageButtons buttons;
    Gesture gesture;
    char key;     // the letter typed (Key, EscThenKey)
    int clicked;  // the button clicked (Click)
    MessageAnswer answer;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const AnswerCase& answerCase, std::ostream* out) {
    *out << answerCase.name;
}

// Filled by the user thread while the box is open and read by the test thread only after the join.
// The defaults fail the checks unless the box was really read: a non-null owner, a Cancel button
// present, and a default id of 0, which matches neither IDYES nor IDNO.
struct BoxSeen {
    bool found = false;
    std::wstring text;
    std::string yes, no;
    bool cancelButton = true;
    int defaultId = 0;
    bool captionsFit = false;
    HWND owner = reinterpret_cast<HWND>(1);
};

// The extra character is room for the terminator that GetWindowTextW writes. The resize keeps only
// the characters copied, so a failed read gives an empty string.
std::wstring wideText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Whether the button is wider than its caption, measured in the button's font.
bool captionFits(HWND button) {
    const std::wstring caption = wideText(button);
    // The button's own font is selected before measuring, since the DC's default font would give
    // another width. The previous font is put back before the DC is released.
    const HDC dc = GetDC(button);
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    RECT measured{};
    DrawTextW(dc, caption.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    ReleaseDC(button, dc);
    RECT client{};
    GetClientRect(button, &client);
    // A caption exactly as wide as the client area counts as not fitting.
    return measured.right < client.right;
}

// Reads the focus window of another thread, where the keyboard's messages for the box would go.
// When the call fails, the zeroed struct yields null.
HWND focusOf(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread, &info);
    return info.hwndFocus;
}

class QuestionBoxTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(QuestionBoxTest, OffersTheProgramsButtonsAndGivesTheAnswerChosen) {
    const AnswerCase& c = GetParam();
    const Text text = "“pass₩word”, “emo😀”, “한국”\r\n第二行";
    const char* title = "请确认";
    installWin32MessageBoxes();
    auto seen = std::make_shared<BoxSeen>();
    const DWORD uiThread = GetCurrentThreadId();
    // The UI thread is blocked in askMessageBox's modal loop. This thread therefore inspects the
    // box from outside and only posts input, which the box's own loop serves. The capture copies
    // the case and the shared pointer.
    std::thread user([=] {
        const HWND box = waitForThreadWindow(uiThread, kDialogWindowClass, title);
        // With no box within the limit, no answer is given; the safety timer then closes the box,
        // and the found check fails.
        if (box == nullptr) {
            return;
        }
        seen->found = true;
        seen->owner = GetWindow(box, GW_OWNER);
        seen->text = wideText(GetDlgItem(box, kMessageBoxTextId));
        seen->yes = windowText(GetDlgItem(box, IDYES));
        seen->no = windowText(GetDlgItem(box, IDNO));
        seen->cancelButton = GetDlgItem(box, IDCANCEL) != nullptr;
        // Keeps the id of the last button whose type is BS_DEFPUSHBUTTON, or 0 when neither has
        // it.
        for (int id : {IDYES, IDNO}) {
            const auto style = GetWindowLongPtrW(GetDlgItem(box, id), GWL_STYLE);
            seen->defaultId = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? id : seen->defaultId;
        }
        seen->captionsFit =
            captionFits(GetDlgItem(box, IDYES)) && captionFits(GetDlgItem(box, IDNO));
        const HWND focus = focusOf(uiThread);
        switch (c.gesture) {
            case Gesture::Esc:
                pressKey(focus, VK_ESCAPE, 0);
                break;
            case Gesture::Key:
                // A letter's virtual-key code is its uppercase ASCII value: 'y' - 'a' + 'A' gives
                // 'Y'. The WM_CHAR carries the lowercase letter as typed.
                pressKey(focus, static_cast<WPARAM>(c.key - 'a' + 'A'),
                         static_cast<wchar_t>(c.key));
                break;
            case Gesture::Enter:
                pressKey(focus, VK_RETURN, L'\r');
                break;
            case Gesture::Click: {
                const HWND button = GetDlgItem(box, c.clicked);
                RECT client{};
                GetClientRect(button, &client);
                // For a 75 by 23 client area, the click lands at (37, 11).
                const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
                PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, centre);
                PostMessageW(button, WM_LBUTTONUP, 0, centre);
                break;
            }
        }
    });
    // A thread timer with no window fires when the box's loop dispatches WM_TIMER. After 60
    // seconds it closes any box still open, so a lost answer fails the test instead of hanging it.
    const UINT_PTR safety = SetTimer(nullptr, 0, 60000, closeThisThreadsBoxes);
    const MessageAnswer answer = askMessageBox(text, title, MessageIcon::Question, c.buttons);
    KillTimer(nullptr, safety);
    // Joined before seen is read, so the user thread has finished writing it.
    user.join();
    installMessageBoxHandler({});
    ASSERT_TRUE(seen->found);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(seen->text, wideFromText(text)) << "every character shows as itself";
    EXPECT_EQ(seen->owner, nullptr);
    EXPECT_FALSE(seen->cancelButton) << "no button, Esc or close box gives away an answer";
    // RetryOrClose puts Retry on IDYES and Close on IDNO. The expected default is No for YesNo and
    // Retry otherwise.
    const bool yesNo = c.buttons == MessageButtons::YesNo;
    EXPECT_EQ(seen->yes, yesNo ? kYesButton : kRetryButton);
    EXPECT_EQ(seen->no, yesNo ? kNoButton : kCloseButton);
    EXPECT_EQ(seen->defaultId, yesNo ? IDNO : IDYES) << "the answer that loses nothing";
    EXPECT_TRUE(seen->captionsFit);
}

constexpr auto kYesNo = MessageButtons::YesNo;
constexpr auto kRetryClose = MessageButtons::RetryOrClose;

// Each case's name becomes its test's name, so names must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuestionBoxTest,
    testing::Values(
        AnswerCase{"YKeyAnswersYes", kYesNo, Gesture::Key, 'y', 0, MessageAnswer::Yes},
        AnswerCase{"NKeyAnswersNo", kYesNo, Gesture::Key, 'n', 0, MessageAnswer::No},
        AnswerCase{"EnterTakesTheDefaultNo", kYesNo, Gesture::Enter, 0, 0, MessageAnswer::No},
        AnswerCase{"ClickOnYes", kYesNo, Gesture::Click, 0, IDYES, MessageAnswer::Yes},
        AnswerCase{"ClickOnNo", kYesNo, Gesture::Click, 0, IDNO, MessageAnswer::No},
        // Wine: Esc ends a box that has no Cancel button as Cancel would, which is taken for
        // the safe answer; Windows gives Esc no effect on such a box.
        AnswerCase{"EscGivesNo", kYesNo, Gesture::Esc, 0, 0, MessageAnswer::No},
        AnswerCase{"RKeyAnswersRetry", kRetryClose, Gesture::Key, 'r', 0, MessageAnswer::Retry},
        AnswerCase{"CKeyAnswersClose", kRetryClose, Gesture::Key, 'c', 0, MessageAnswer::Close},
        AnswerCase{"EnterTakesTheDefaultRetry", kRetryClose, Gesture::Enter, 0, 0,
                   MessageAnswer::Retry},
        AnswerCase{"ClickOnClose", kRetryClose, Gesture::Click, 0, IDNO, MessageAnswer::Close},
        AnswerCase{"EscGivesRetry", kRetryClose, Gesture::Esc, 0, 0, MessageAnswer::Retry}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
