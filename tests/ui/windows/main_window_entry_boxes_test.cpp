// The Win32 main window's entry boxes: what is typed or pasted, up to the IP box's limit.
#include <cstring>
#include <ostream>
#include <string>

#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// Posts one WM_CHAR per byte so the characters are handled only when the posted messages are
// served, each going through the edit's typing path where its limit applies; the cases type ASCII
// only.
void typeChars(HWND box, const std::string& text) {
    for (char c : text) {
        PostMessageA(box, WM_CHAR, static_cast<unsigned char>(c), test::kKeyRepeatOnce);
    }
}

// Puts text on the clipboard as CF_TEXT and returns false when the clipboard cannot be opened or
// the data is not set.
bool putOnClipboard(HWND owner, const std::string& text) {
    if (!OpenClipboard(owner)) {
        return false;
    }
    EmptyClipboard();
    // One more byte than the text for its terminating zero; a zero inside the text ends what the
    // clipboard reads.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    const bool put = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    return put;
}

// Per box: the text typed and what the box keeps of it, then the text pasted into the emptied box
// and what it keeps.
struct EntryCase {
    const char* box;
    std::string typed;
    std::string keptWhenTyped;
    std::string pasted;
    std::string keptWhenPasted;
};

void PrintTo(const EntryCase& entry, std::ostream* out) {
    *out << entry.box;
}

class EntryBoxTest : public MainWindowFixture, public testing::WithParamInterface<EntryCase> {};

TEST_P(EntryBoxTest, KeepsWhatIsTypedOrPastedUpToItsLimit) {
    const EntryCase& entry = GetParam();
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(giveFocus(entry.box));
    const HWND box = control(entry.box);
    typeChars(box, entry.typed);
    ASSERT_TRUE(test::servePosted(window_.get()));
    EXPECT_EQ(windowText(box), entry.keptWhenTyped);
    // Emptied so that the pasted result holds only the paste.
    SetWindowTextA(box, "");
    ASSERT_TRUE(putOnClipboard(main_, entry.pasted));
    SendMessageA(box, WM_PASTE, 0, 0);
    EXPECT_EQ(windowText(box), entry.keptWhenPasted);
    // The window's entry text follows the box; for the password and domain cases the user name box
    // was never filled, so its text is expected empty.
    EXPECT_EQ(window_->entryText(entry.box == std::string("编辑框_IP") ? EntryBox::Ip
                                                                       : EntryBox::UserName),
              entry.box == std::string("编辑框_IP") || entry.box == std::string("编辑框_用户名")
                  ? entry.keptWhenPasted
                  : Text());
}

// 30 copies of a 10-character part, 300 characters, which boxes without a limit keep whole.
const std::string kLongTyped = [] {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "user.name-";
    }
    return text;
}();
// 40 copies of a part with Chinese characters, kept whole by boxes without a limit.
const std::string kLongPasted = [] {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "域名-example-";
    }
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Boxes, EntryBoxTest,
    testing::Values(EntryCase{"编辑框_IP", "123.123.123.1234", "123.123.123.123",
                              "255.255.255.2551", "255.255.255.255"},
                    EntryCase{"编辑框_用户名", kLongTyped, kLongTyped, kLongPasted, kLongPasted},
                    EntryCase{"编辑框_密码", kLongTyped, kLongTyped, kLongPasted, kLongPasted},
                    EntryCase{"编辑框_域名", kLongTyped, kLongTyped, kLongPasted, kLongPasted},
                    // A box holds one line: a pasted text keeps its first line, and the
                    // clipboard's text ends at its first zero byte. Wine: measured on Wine's
                    // edit control; on Windows, check that its box keeps the first line too.
                    EntryCase{"编辑框_用户名", "neu", "neu", "u1\r\nu2", "u1"},
                    EntryCase{"编辑框_用户名", "neu", "neu", std::string("ab\0\r\ncd", 6), "ab"},
                    EntryCase{"编辑框_IP", "1.2.3.4", "1.2.3.4", "198.51.100.4\r\n10.0.0.1",
                              "198.51.100.4"}),
    [](const testing::TestParamInfo<EntryCase>& info) {
        // Named by index, because the box names repeat across cases and are not ASCII.
        return "Box" + std::to_string(info.index);
    });

}  // namespace
}  // namespace quorvel::test
