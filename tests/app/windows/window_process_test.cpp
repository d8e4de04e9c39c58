// The window of the whole program as a user works it: a right click on a row, the question before
// "清空", characters pasted that the file cannot hold, a second start on the same file, a start
// after the first was killed, and a start whose connectivity probe meets a peer that trickles.
#include <cstring>

#include "app/windows/process_harness.h"
#include "platform/message_box.h"
#include "platform/windows/wide_text.h"
#include "support/windows/internet_through_proxy.h"
#include "ui/account_file_messages.h"

namespace quorvel::test {
namespace {

// Three accounts, one per line as user name|password|domain|IP with the IP cell empty and each
// line ended by CRLF; the delete test expects the first two lines back, and the clear test removes
// all three.
const std::string kThreeRows = "a|1|a.example.net|\r\nb|2|b.example.net|\r\nc|3|c.example.net|\r\n";

// A right-button press on a row of the program's list; the menu that opens is worked with keys
// (1: "删除", 2: "清空"), and the button released once the menu has gone.
bool chooseFromPopup(const Program& program, HWND list, POINT at, int item) {
    ::PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, pointParam(at));
    // No menu means the posted press opened none, and false is returned before any key reaches the
    // menu.
    const HWND menu = program.shownPopupMenu();
    if (menu == nullptr) {
        return false;
    }
    // Down is pressed item times before Return. For item 2 that is two Downs, which lands on "清空"
    // by the mapping above.
    for (int i = 0; i < item; ++i) {
        pressKey(menu, VK_DOWN);
    }
    pressKey(menu, VK_RETURN);
    // The release is posted only once the menu has hidden, so the press, the choice and the
    // release reach the program in that order; gone is false if the menu was still visible when
    // the wait ended.
    const bool gone = waitFor([&] { return !::IsWindowVisible(menu); });
    ::PostMessageA(list, WM_RBUTTONUP, 0, pointParam(at));
    return gone;
}

// Row 0 is selected with a left click first, so the test shows that "删除" acts on the row under the
// right click and not on the selected row.
TEST(WindowProcess, ARightClickOnAnotherRowThenDeleteRemovesThatRow) {
    Installation installation;
    writeFileBytes(installation.accountFile(), kThreeRows);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND list = findControl(main, "超级列表框1");
    // The left press and release are posted at the centre of row 0 to select it.
    const POINT first = program.rowCentre(list, 0);
    ::PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, pointParam(first));
    ::PostMessageA(list, WM_LBUTTONUP, 0, pointParam(first));
    // The right click lands on row 2, which is c, and item 1 is "删除".
    ASSERT_TRUE(chooseFromPopup(program, list, program.rowCentre(list, 2), 1));
    ASSERT_TRUE(waitFor([&] { return rowCount(list) == 2; }));
    EXPECT_EQ(program.cell(list, 0, 0), "a");
    EXPECT_EQ(program.cell(list, 1, 0), "b");
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    // The Esc close writes back the rows that are left, still in their order.
    EXPECT_EQ(readFileBytes(installation.accountFile()),
              "a|1|a.example.net|\r\nb|2|b.example.net|\r\n");
}

// The backup that a conversion made holds the same accounts: the question names it, and it goes
// with the file.
TEST(WindowProcess, ClearAsksFirstAndOnlyYesClears) {
    Installation installation;
    writeFileBytes(installation.accountFile(), kThreeRows);
    // The backup sits at the account file's path plus ".bak" and holds the same rows, so the
    // expected question is built with that path in its list.
    const std::string backup = installation.accountFile() + ".bak";
    writeFileBytes(backup, kThreeRows);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND list = findControl(main, "超级列表框1");
    // 'n' goes first so that three rows are still there for the 'y' pass; in the other order, the
    // second right click would find no row 1 to land on.
    for (const char answer : {'n', 'y'}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(chooseFromPopup(program, list, program.rowCentre(list, 1), 2));
        const HWND box = program.shownMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), clearQuestion(installation.accountFile(), true, {backup}));
        EXPECT_EQ(windowText(::GetDlgItem(box, IDYES)), kYesButton);
        EXPECT_EQ(windowText(::GetDlgItem(box, IDNO)), kNoButton);
        // The answer is a key to the focused window, sent as the upper-case virtual-key code with
        // the lower-case character: 'n' - 'a' + 'A' gives 'N'.
        pressKey(program.focus(), static_cast<WPARAM>(answer - 'a' + 'A'), answer);
        ASSERT_TRUE(waitFor([&] { return program.messageBox() == nullptr; }));
        // After 'y' the list is empty; after 'n' it still has the three rows.
        ASSERT_TRUE(waitFor([&] { return rowCount(list) == (answer == 'y' ? 0 : 3); }));
        // Yes removes both the account file and its backup; No leaves both in place.
        EXPECT_EQ(installation.hasAccountFile(), answer == 'n');
        EXPECT_EQ(pathIsThere(backup), answer == 'n');
    }
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    // The close saves the empty list, and no backup comes back.
    EXPECT_EQ(readFileBytes(installation.accountFile()), "");
    EXPECT_FALSE(pathIsThere(backup));
}

// Puts the text on the clipboard as a Unicode program does.
bool putOnClipboard(const std::wstring& text) {
    // Opening fails while another window holds the clipboard open; the function then returns false
    // and places nothing.
    if (!::OpenClipboard(nullptr)) {
        return false;
    }
    ::EmptyClipboard();
    // The size counts the terminating null: L"ab" needs 3 * sizeof(wchar_t) bytes.
    const std::size_t size = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(::GlobalLock(memory), text.c_str(), size);
    ::GlobalUnlock(memory);
    // Once SetClipboardData succeeds the clipboard owns the memory, so it is not freed here.
    const bool put = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    ::CloseClipboard();
    return put;
}

TEST(WindowProcess, PastedCharactersThatGbkLacksAreRefusedWithABoxNamingThem) {
    // In each case one box gets a pasted UTF-16 text that holds one character outside GBK, and
    // named holds the bytes that GB18030 writes for that character.
    const struct {
        const char* box;
        std::wstring pasted;
        Text named;  // as GB18030 writes the character
    } cases[] = {
        {"编辑框_密码", L"pass\x20A9word", "\x81\x36\xB2\x39"},
        {"编辑框_用户名", L"emo\xD83D\xDE00", "\x94\x39\xFC\x36"},
        {"编辑框_域名", L"\xD55C\xAD6D.3322.org", "\x83\x36\x84\x33"},
    };
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    // Each pass fills all three boxes with acceptable text and then empties and pastes into only
    // the box under test, so the pasted character is the only thing that can be refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        typeInto(main, "编辑框_用户名", "neu");
        typeInto(main, "编辑框_密码", "pw");
        typeInto(main, "编辑框_域名", "new.example.net");
        const HWND box = findControl(main, c.box);
        ::SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        // The box was emptied through WM_SETTEXT, so the paste makes up its whole text.
        ASSERT_TRUE(putOnClipboard(c.pasted));
        ::SendMessageA(box, WM_PASTE, 0, 0);
        // The click on 按钮1 should raise the refusal box, and the later row count shows that
        // nothing was added.
        click(main, "按钮1");
        const HWND shown = program.shownMessageBox();
        ASSERT_NE(shown, nullptr);
        // The box's text is read as wide characters and compared with the message for the named
        // bytes, turned to wide text the same way.
        EXPECT_EQ(shownBoxText(shown), wideFromText(nonGbkCharacterMessage(c.named)));
        pressOk(shown);
        ASSERT_TRUE(waitFor([&] { return program.messageBox() == nullptr; }));
        // The list keeps the file's single row after every refused paste.
        EXPECT_EQ(rowCount(findControl(main, "超级列表框1")), 1);
    }
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    // None of the three refusals reaches the file.
    EXPECT_EQ(readFileBytes(installation.accountFile()), "user|pass|home.example.net|\r\n");
}

TEST(WindowProcess, ASecondStartOnTheSameFileBringsTheFirstWindowToTheFrontAndEnds) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program first(installation, internet.hostPort());
    const HWND main = first.shownMainWindow();
    ASSERT_NE(main, nullptr);
    // Another window is in front meanwhile.
    const HWND other = ::CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                         0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ::SetForegroundWindow(other);
    servePosted();
    // The foreground is checked to be the other window before the second start, so a main window
    // in front afterwards can only come from that start.
    ASSERT_EQ(::GetForegroundWindow(), other);
    // The second process opens the same installation, ends at once with zero, and brings the first
    // window to the front, while the first keeps running.
    Program second(installation, internet.hostPort());
    ASSERT_TRUE(second.started()) << second.whyNotStarted();
    EXPECT_EQ(second.exitCode(), 0u);
    EXPECT_TRUE(waitFor([&] { return ::GetForegroundWindow() == main; }));
    EXPECT_TRUE(first.running());
    ::DestroyWindow(other);
    // The first window still takes input after the second start; the added account is saved after
    // the existing one.
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(findControl(main, "超级列表框1")) == 2; }));
    pressEsc(main);
    EXPECT_EQ(first.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()),
              "user|pass|home.example.net|\r\nneu|pw|new.example.net|\r\n");
}

TEST(WindowProcess, AStartAfterTheFirstWasKilledShowsItsWindow) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    {
        // The inner scope destroys the killed Program before the second one starts on the same
        // installation.
        Program first(installation, internet.hostPort());
        ASSERT_NE(first.shownMainWindow(), nullptr);
        // The kill ends the process with no close and no save; the second start must still show
        // its window and no box.
        first.kill();  // as taskkill /F does it
        ASSERT_FALSE(first.running());
    }
    Program second(installation, internet.hostPort());
    const HWND main = second.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(second.messageBox(), nullptr);
    pressEsc(main);
    EXPECT_EQ(second.exitCode(), 0u);
}

TEST(WindowProcess, AProbePeerThatTricklesHeadersForEverDoesNotHoldTheWindowBack) {
    Installation installation;
    LoopbackHttpServer internet;
    // The reply sends a status line and then one header line every second without end. Only
    // requests that are not the lookup get it, so the probe meets the trickle while the echo still
    // answers with a plain address.
    Reply trickle("HTTP/1.1 200 OK\r\n");
    trickle.endless = "X-Trickle: 1\r\n";
    trickle.pause = std::chrono::milliseconds(1000);
    internet.answer([trickle](const std::string& request) {
        return request.starts_with(kLookupRequestStart) ? httpReply(200, kLookedUpAddress)
                                                        : trickle;
    });
    Program program(installation, internet.hostPort());
    // The probe gave up while the peer goes on: the start goes on as for no Internet.
    const HWND box = program.shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), "未与互联网连接！");
    pressOk(box);
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
}

// A user who keeps a hundred thousand accounts sees every one of them, and the close saves them
// back byte for byte.
TEST(WindowProcess, AHundredThousandAccountsAreShownAndSavedBackWhole) {
    constexpr int kAccounts = 100000;
    std::string content;
    for (int i = 0; i < kAccounts; ++i) {
        const std::string n = std::to_string(i);
        content += "user" + n + "|密码" + n + "|host" + n + ".example.net|" +
                   (i % 2 ? "192.0.2.7" : "") + "\r\n";
    }
    Installation installation;
    writeFileBytes(installation.accountFile(), content);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    ASSERT_TRUE(program.started()) << program.whyNotStarted();
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND list = findControl(main, "超级列表框1");
    // Every one of the hundred thousand rows is in the list.
    EXPECT_EQ(rowCount(list), kAccounts);
    EXPECT_EQ(program.cell(list, 0, 0), "user0");
    // Column 1 is the password, so the last row shows "密码99999".
    EXPECT_EQ(program.cell(list, kAccounts - 1, 1), "密码99999");
    EXPECT_EQ(program.cell(list, kAccounts - 1, 3), "192.0.2.7");
    // Esc in the password box closes the window here, as it does in the offline test.
    pressEsc(findControl(main, "编辑框_密码"));
    EXPECT_EQ(program.exitCode(), 0u);
    // The whole content is saved back byte for byte, including the empty IP cells.
    EXPECT_EQ(readFileBytes(installation.accountFile()), content);
}

}  // namespace
}  // namespace quorvel::test
