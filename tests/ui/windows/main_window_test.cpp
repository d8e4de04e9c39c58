// The real Win32 main window under the program's message handling: its controls, looks, keys and
// popup menu, its created and will-be-destroyed events, the commands behind its buttons, the
// window system's loop and the message boxes.
#include "ui/windows/main_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "app/program.h"
#include "app/public_ip.h"
#include "platform/message_box.h"
#include "support/box_recorder.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "ui/windows/win32_test_support.h"
#include "ui/windows/win32_window_system.h"

namespace quorvel {
namespace {

using test::Cells;
using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

using test::className;
using test::windowText;

// Reads the style bits live on each call, so a test sees the window as it stands now and not as it
// was asked for at creation.
LONG_PTR styleOf(HWND window) {
    return GetWindowLongPtrA(window, GWL_STYLE);
}

// List-view extended styles are a separate set; those are read with LVM_GETEXTENDEDLISTVIEWSTYLE,
// not here.
LONG_PTR extendedStyleOf(HWND window) {
    return GetWindowLongPtrA(window, GWL_EXSTYLE);
}

COLORREF brushColour(HBRUSH brush) {
    // Zeroed first, so a handle GetObjectA cannot read leaves lbColor at 0 (black) rather than
    // stack garbage.
    LOGBRUSH logical{};
    GetObjectA(brush, sizeof logical, &logical);
    return logical.lbColor;
}

// A rectangle relative to the client area of the window's parent.
RECT rectInParent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // A RECT is laid out as two POINTs, so a count of 2 maps both corners from screen to the
    // parent's client coordinates. For example, a label at screen (700, 300) in a group whose
    // client origin lies at screen (688, 286) comes out at (12, 14).
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Sets this thread's keyboard state, which GetKeyState reads when the window checks for Shift,
// Ctrl or Alt. An empty list releases every key.
void setKeysHeld(const std::vector<int>& keys) {
    BYTE state[256] = {};
    for (int key : keys) {
        // 0x80 is the high bit of a key-state entry, the bit that marks a key as down.
        state[key] = 0x80;
    }
    SetKeyboardState(state);
}

// Each test gets a fresh temporary directory, a refused port, a box recorder and a created but not
// yet shown main window. Members are destroyed in reverse order, so window_ goes before the
// recorder, the port and the directory it was built with.
class MainWindowFixture : public testing::Test {
  protected:
    void SetUp() override {
        // The account file lies in the test's own directory and does not exist yet; tests that
        // check for its absence rely on that.
        window_ = std::make_unique<MainWindow>(accountFile(), test::refusedEndpoints(offline_));
        // An ASSERT in SetUp stops the test before its body runs if the window could not be
        // created.
        ASSERT_TRUE(window_->create());
        // Cached once; after the window is destroyed the value is stale, which is why tests check
        // it with IsWindow.
        main_ = window_->handle();
    }
    void TearDown() override {
        // A modifier left down by a failed test would otherwise change how the next test's keys
        // are handled.
        setKeysHeld({});
        // AddButtonTest sets this global; clearing it keeps later tests from seeing a public
        // address.
        publicIpText.clear();
    }

    Text accountFile() const { return dir_.file(kAccountFileName); }
    // Many tests prove that nothing was saved by this file still being absent.
    bool accountFileExists() const { return std::filesystem::exists(accountFile()); }

    // Looks a control up by name under the main window; an unknown name gives nullptr.
    HWND control(const char* name) const { return findControl(main_, name); }
    HWND list() const { return control("超级列表框1"); }

    // Holds an ASSERT inside a void helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // on failure.
    void show() {
        window_->showAsForeground();
        ASSERT_TRUE(IsWindowVisible(main_));
    }

    // The focus is asserted because postKey sends to whatever has the focus; a failed SetFocus
    // would put the key into the wrong control.
    void giveFocus(const char* name) {
        const HWND target = control(name);
        ASSERT_NE(target, nullptr) << name;
        SetFocus(target);
        ASSERT_EQ(GetFocus(), target) << name;
    }

    // The key goes to the control with the focus, as the keyboard sends it.
    void postKey(UINT message, WPARAM key) {
        // Bit 29 of lParam is the context code that marks Alt as held; the keyboard sets it for
        // WM_SYSKEYDOWN only. The low word 1 is the repeat count.
        const LPARAM altFlag = message == WM_SYSKEYDOWN ? (1 << 29) : 0;
        // Posted, not sent, so the key only arrives when a test serves the queue through
        // servePosted or serveUntil, which take the window.
        PostMessageA(GetFocus(), message, key, 1 | altFlag);
    }

    // Fills the list control directly, bypassing the account file and the add command.
    void addRows(const std::vector<Cells>& rows) { test::fillList(list(), rows); }

    bool serveUntilWindowGone() {
        // True once the handle stops being a window; callers assert the result so a window that
        // never closes fails the test.
        return test::serveUntil([this] { return !IsWindow(main_); }, window_.get());
    }

    TempDir dir_;
    test::RefusedPort offline_;  // the created event's address lookup reaches no network
    // Catches message boxes asked for during the test; tests count and read them through
    // boxes_.boxes instead of showing real boxes.
    test::BoxRecorder boxes_;
    std::unique_ptr<MainWindow> window_;
    // Set once in SetUp and never cleared.
    HWND main_ = nullptr;
};

// ---- Controls -------------------------------------------------------------------------------

enum class Kind { ReportList, GroupBox, Label, EntryBox, PushButton };

// One row of the layout table: where a control must sit, under which parent, of what kind and with
// what text.
struct ExpectedControl {
    // Also turned into the test's name by the name generator, so each role must be a unique
    // identifier.
    const char* role;  // for the test's name
    const char* name;
    Kind kind;
    // When true the parent is the group box 分组框1 and rect is measured in the group's client area,
    // otherwise in the main window's.
    bool inGroup;
    RECT rect;  // left, top, right, bottom in the parent's client area
    // Empty for the list, the group and the entry boxes, which show no text of their own at
    // creation.
    const char* text;
};

// gtest calls this to print a parameter in failure output, so a failing row shows its role instead
// of raw bytes.
void PrintTo(const ExpectedControl& control, std::ostream* out) {
    *out << control.role;
}

// For example, UserNameLabel at {12, 14, 52, 34} is 40 by 20 pixels inside the group, which itself
// spans x 512 to 632 of the main client area.
const ExpectedControl kExpectedControls[] = {
    {"AccountList", "超级列表框1", Kind::ReportList, false, {6, 7, 506, 362}, ""},
    {"EntryGroup", "分组框1", Kind::GroupBox, false, {512, 1, 632, 224}, ""},
    {"UserNameLabel", "标签1", Kind::Label, true, {12, 14, 52, 34}, "用户名"},
    {"UserNameBox", "编辑框_用户名", Kind::EntryBox, true, {12, 36, 107, 56}, ""},
    {"PasswordLabel", "标签2", Kind::Label, true, {12, 58, 52, 78}, "密码"},
    {"PasswordBox", "编辑框_密码", Kind::EntryBox, true, {12, 80, 107, 100}, ""},
    {"DomainLabel", "标签3", Kind::Label, true, {12, 102, 52, 122}, "域名"},
    {"DomainBox", "编辑框_域名", Kind::EntryBox, true, {12, 124, 107, 144}, ""},
    {"IpLabel", "标签4", Kind::Label, true, {12, 146, 112, 166}, "IP(不填为本机IP)"},
    {"IpBox", "编辑框_IP", Kind::EntryBox, true, {12, 168, 107, 188}, ""},
    {"AddButton", "按钮1", Kind::PushButton, true, {20, 194, 100, 214}, "添加"},
    {"UpdateButton", "按钮2", Kind::PushButton, false, {532, 231, 612, 251}, "一键更新"},
};

class MainWindowControlTest : public MainWindowFixture,
                              public testing::WithParamInterface<ExpectedControl> {};

// Checks in one pass every property the layout table and the kind imply, for one control.
TEST_P(MainWindowControlTest, HasItsNameParentRectClassStyleTextAndFont) {
    const ExpectedControl& expected = GetParam();
    const HWND widget = control(expected.name);
    ASSERT_NE(widget, nullptr);
    // Group members are looked up by name like the rest, but their parent must be the group box
    // itself.
    const HWND parent = expected.inGroup ? control("分组框1") : main_;
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(GetParent(widget), parent);
    // Measured in the same coordinates as the table, so the four edges compare exactly.
    const RECT rect = rectInParent(widget);
    EXPECT_EQ(rect.left, expected.rect.left);
    EXPECT_EQ(rect.top, expected.rect.top);
    EXPECT_EQ(rect.right, expected.rect.right);
    EXPECT_EQ(rect.bottom, expected.rect.bottom);
    EXPECT_EQ(windowText(widget), expected.text);
    const LONG_PTR style = styleOf(widget);
    const LONG_PTR extended = extendedStyleOf(widget);
    // Every control is visible and enabled for the whole run.
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_FALSE(style & WS_DISABLED);
    // The stock font handle is the same on every GetStockObject call, so comparing handles shows
    // that the control uses that very font.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(widget, WM_GETFONT, 0, 0)),
              GetStockObject(DEFAULT_GUI_FONT));
    switch (expected.kind) {
        case Kind::ReportList: {
            EXPECT_EQ(className(widget), WC_LISTVIEWA);
            // LVS_REPORT is a value within the view-type field, not a flag, so the field is masked
            // first.
            EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
            EXPECT_TRUE(style & LVS_SINGLESEL);
            EXPECT_FALSE(style & LVS_SHOWSELALWAYS) << "the selection shows only with the focus";
            EXPECT_FALSE(style & (LVS_SORTASCENDING | LVS_SORTDESCENDING));
            EXPECT_FALSE(style & LVS_EDITLABELS);
            EXPECT_FALSE(style & LVS_NOCOLUMNHEADER);
            EXPECT_FALSE(style & LVS_OWNERDATA);
            EXPECT_TRUE(extended & WS_EX_CLIENTEDGE) << "sunken border";
            // Equality rather than a flag test: any further extended style, such as header drag
            // and drop, fails the check.
            const LRESULT listStyle = SendMessageA(widget, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
            EXPECT_EQ(listStyle, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
            break;
        }
        case Kind::GroupBox:
            EXPECT_EQ(className(widget), WC_BUTTONA);
            // The button type is a value in the low bits, so a group box and a push button both
            // need the mask.
            EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
            break;
        case Kind::Label:
            EXPECT_EQ(className(widget), WC_STATICA);
            // SS_LEFT is zero, so only the masked type value can show that no other static type
            // was chosen.
            EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT);
            EXPECT_TRUE(style & SS_CENTERIMAGE) << "one line, centred vertically";
            EXPECT_FALSE(style & (WS_BORDER | SS_SUNKEN));
            EXPECT_FALSE(extended & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
            break;
        case Kind::EntryBox:
            EXPECT_EQ(className(widget), WC_EDITA);
            EXPECT_TRUE(style & ES_AUTOHSCROLL);
            EXPECT_TRUE(style & WS_TABSTOP);
            EXPECT_FALSE(style & (ES_MULTILINE | ES_PASSWORD | ES_UPPERCASE | ES_LOWERCASE |
                                  ES_READONLY | ES_NOHIDESEL | ES_NUMBER | ES_CENTER | ES_RIGHT));
            EXPECT_TRUE(extended & WS_EX_CLIENTEDGE) << "sunken border";
            // Zero means no mask character, so a password appears as typed.
            EXPECT_EQ(SendMessageA(widget, EM_GETPASSWORDCHAR, 0, 0), 0) << "shown as typed";
            break;
        case Kind::PushButton:
            EXPECT_EQ(className(widget), WC_BUTTONA);
            // BS_PUSHBUTTON rather than BS_DEFPUSHBUTTON, so Enter has no default button to press.
            EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << "not the default button";
            EXPECT_TRUE(style & WS_TABSTOP);
            break;
    }
}

// The generator turns each role into the test's name, such as
// EveryControl/MainWindowControlTest.HasItsNameParentRectClassStyleTextAndFont/AddButton.
INSTANTIATE_TEST_SUITE_P(EveryControl, MainWindowControlTest, testing::ValuesIn(kExpectedControls),
                         [](const testing::TestParamInfo<ExpectedControl>& info) {
                             return std::string(info.param.role);
                         });

using MainWindowTest = MainWindowFixture;

TEST_F(MainWindowTest, UnknownNamesFindNoControl) {
    // A name that is not in the layout, an empty name and a null parent all come back as nullptr.
    EXPECT_EQ(control("按钮3"), nullptr);
    EXPECT_EQ(control(""), nullptr);
    EXPECT_EQ(findControl(nullptr, "按钮1"), nullptr);
}

// ---- The window -----------------------------------------------------------------------------

TEST_F(MainWindowTest, CaptionNamesTheProgramWithACredit) {
    const std::string caption = windowText(main_);
    EXPECT_TRUE(caption.starts_with("Quorvel V1.0 ")) << caption;
    // The caption must be longer than the prefix, so something follows the version.
    EXPECT_GT(caption.size(), std::strlen("Quorvel V1.0 ")) << "no credit after the version";
}

TEST_F(MainWindowTest, IsAFixedSizeWindowWithMinimiseButCannotBeMaximisedOrResized) {
    const LONG_PTR style = styleOf(main_);
    // WS_CAPTION is two bits, border and dialog frame, so both must be set.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_EQ(GetMenu(main_), nullptr) << "no menu bar";
    // Checked before show() so the created-but-hidden state is seen.
    EXPECT_FALSE(IsWindowVisible(main_)) << "created invisible";
    ASSERT_NO_FATAL_FAILURE(show());
    // The border is no sizing border: no edge of the frame offers to resize.
    RECT frame{};
    GetWindowRect(main_, &frame);
    // Middle of the left, right and bottom edges and the bottom-right corner; the minus 1 is
    // needed because right and bottom are exclusive.
    const POINT edges[] = {{frame.left, (frame.top + frame.bottom) / 2},
                           {frame.right - 1, (frame.top + frame.bottom) / 2},
                           {(frame.left + frame.right) / 2, frame.bottom - 1},
                           {frame.right - 1, frame.bottom - 1}};
    for (const POINT& edge : edges) {
        // WM_NCHITTEST takes screen coordinates; any result from HTSIZEFIRST to HTSIZELAST would
        // mean the pointer offers to resize there.
        const LRESULT hit = SendMessageA(main_, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y));
        EXPECT_TRUE(hit < HTSIZEFIRST || hit > HTSIZELAST) << "hit " << hit;
    }
    // Minimised and restored, it comes back as it was.
    ShowWindow(main_, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(main_));
    ShowWindow(main_, SW_RESTORE);
    EXPECT_FALSE(IsIconic(main_));
    RECT restored{};
    GetWindowRect(main_, &restored);
    // Minimising and restoring must not move or resize the frame.
    EXPECT_TRUE(EqualRect(&restored, &frame));
}

// Whatever the screen, the outer rectangle is 643 x 418 and centred; the client area is what the
// frame of such a window leaves.
TEST_F(MainWindowTest, OuterSizeIsExactAndCentredAndTheClientAreaIsWhatTheFrameLeaves) {
    // Run twice, hidden and then shown, so showing may neither move nor resize the window.
    for (bool shown : {false, true}) {
        if (shown) {
            ASSERT_NO_FATAL_FAILURE(show());
        }
        RECT outer{};
        GetWindowRect(main_, &outer);
        EXPECT_EQ(outer.right - outer.left, 643);
        EXPECT_EQ(outer.bottom - outer.top, 418);
        // Integer division: on a 1920 by 1080 screen the left is (1920 - 643) / 2 = 638 and the
        // top (1080 - 418) / 2 = 331.
        EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 643) / 2);
        EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 418) / 2);
        RECT frame{0, 0, 0, 0};
        // On an empty rectangle this yields the frame's own thickness; FALSE because the window
        // has no menu bar. With a frame 16 wide and 39 high the client area would be 627 by 379.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(styleOf(main_)), FALSE,
                           static_cast<DWORD>(extendedStyleOf(main_)));
        RECT client{};
        GetClientRect(main_, &client);
        EXPECT_EQ(client.right, 643 - (frame.right - frame.left)) << "shown " << shown;
        EXPECT_EQ(client.bottom, 418 - (frame.bottom - frame.top)) << "shown " << shown;
    }
}

SIZE iconSize(HICON icon) {
    ICONINFO info{};
    // A null icon or one GetIconInfo cannot read counts as size 0 by 0.
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return {0, 0};
    }
    BITMAP bitmap{};
    // The colour bitmap is read when there is one; otherwise the mask.
    GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    // GetIconInfo hands back bitmaps that the caller owns, so both are deleted after reading.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

// The test program carries the program's icon resource, as quorvel.exe does.
TEST_F(MainWindowTest, IconHasTheLargeAndTheSmallSize) {
    // Read from the window class, where the large and the small icon are kept apart.
    const SIZE large = iconSize(reinterpret_cast<HICON>(GetClassLongPtrA(main_, GCLP_HICON)));
    EXPECT_EQ(large.cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(large.cy, GetSystemMetrics(SM_CYICON));
    const SIZE small = iconSize(reinterpret_cast<HICON>(GetClassLongPtrA(main_, GCLP_HICONSM)));
    EXPECT_EQ(small.cx, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(small.cy, GetSystemMetrics(SM_CYSMICON));
    // The two slots must hold images of different sizes, not one image reported twice.
    EXPECT_NE(large.cx, small.cx);
}

TEST_F(MainWindowTest, WindowAndEveryControlUseTheDefaultGuiFont) {
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(main_, WM_GETFONT, 0, 0)),
              GetStockObject(DEFAULT_GUI_FONT));
    // The header is a child window of the list with its own font, so it is checked separately.
    const HWND header = reinterpret_cast<HWND>(SendMessageA(list(), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(header, WM_GETFONT, 0, 0)),
              GetStockObject(DEFAULT_GUI_FONT));
}

// The colours as each control asks its parent for them.
TEST_F(MainWindowTest, LabelsAndGroupAreYellowOnTheWindowsBlueAndEntryBoxesBlackOnWhite) {
    // The class background brush paints the window's own blue.
    EXPECT_EQ(brushColour(reinterpret_cast<HBRUSH>(GetClassLongPtrA(main_, GCLP_HBRBACKGROUND))),
              RGB(0x00, 0x88, 0xFF));
    // This DC is only a target for the colour settings the parent's handler makes; nothing is
    // drawn with it.
    const HDC dc = GetDC(main_);
    for (const char* name : {"标签1", "标签2", "标签3", "标签4", "分组框1"}) {
        const HWND widget = control(name);
        // Seeded with an odd colour so a handler that leaves the text colour alone is caught.
        SetTextColor(dc, RGB(1, 2, 3));
        // Sent to the parent as the control itself would send it; group boxes also ask with
        // WM_CTLCOLORSTATIC.
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(GetParent(widget), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(widget)));
        EXPECT_EQ(brushColour(brush), RGB(0x00, 0x88, 0xFF)) << name;
        EXPECT_EQ(GetTextColor(dc), RGB(0xFF, 0xFF, 0x00)) << name;
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << name << ": no box of its own around the text";
    }
    for (const char* name : {"编辑框_用户名", "编辑框_密码", "编辑框_域名", "编辑框_IP"}) {
        const HWND widget = control(name);
        SetTextColor(dc, RGB(1, 2, 3));
        // Entry boxes ask with WM_CTLCOLOREDIT, a different message, so they get their own
        // colours.
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(widget), WM_CTLCOLOREDIT,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(widget)));
        EXPECT_EQ(brushColour(brush), GetSysColor(COLOR_WINDOW)) << name;
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT)) << name;
    }
    ReleaseDC(main_, dc);
    // The expectation of black on white holds only under the default system colours.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    // The list's colours are set on the control itself, not answered through its parent.
    EXPECT_EQ(SendMessageA(list(), LVM_GETTEXTCOLOR, 0, 0), RGB(0xFF, 0xFF, 0x00));
    EXPECT_EQ(SendMessageA(list(), LVM_GETTEXTBKCOLOR, 0, 0), RGB(0x00, 0x00, 0xFF));
    EXPECT_EQ(SendMessageA(list(), LVM_GETBKCOLOR, 0, 0), RGB(0x00, 0x00, 0xFF));
}

// Scans row by row and stops at the first match; an empty area gives false.
bool containsColour(HDC dc, const RECT& area, COLORREF wanted) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (GetPixel(dc, x, y) == wanted) {
                return true;
            }
        }
    }
    return false;
}

// And what is drawn on the screen.
TEST_F(MainWindowTest, ColoursAreDrawn) {
    // Letters that fill the cell, so text-coloured pixels are easy to find.
    addRows({{"IIIIHHHH", "", "", "", ""}});
    ASSERT_NO_FATAL_FAILURE(show());
    // Invalidates, erases and paints the window and every child at once, so the screen shows the
    // colours before pixels are read.
    RedrawWindow(main_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(test::servePosted(window_.get()));
    // The screen DC shows what is actually on screen, which is why the window is shown in the
    // foreground first.
    const HDC dc = GetDC(nullptr);  // the screen
    const auto screenPoint = [](HWND window, int x, int y) {
        POINT point{x, y};
        ClientToScreen(window, &point);
        return point;
    };
    // Left of the list, which starts at x 6, so only the window background shows there.
    const POINT background = screenPoint(main_, 3, 380);
    EXPECT_EQ(GetPixel(dc, background.x, background.y), RGB(0x00, 0x88, 0xFF)) << "window";
    // Between the group's bottom at 224 and the update button's top at 231.
    const POINT belowGroup = screenPoint(main_, 570, 226);
    EXPECT_EQ(GetPixel(dc, belowGroup.x, belowGroup.y), RGB(0x00, 0x88, 0xFF)) << "by the group";
    // Right of the entry boxes, which end at x 107, and at a height where no label reaches that
    // far.
    const POINT insideGroup = screenPoint(control("分组框1"), 110, 100);
    EXPECT_EQ(GetPixel(dc, insideGroup.x, insideGroup.y), RGB(0x00, 0x88, 0xFF)) << "group";
    const HWND label = control("标签4");
    // The label's top-left corner is blank, so it shows the background through the transparent
    // label.
    const POINT labelCorner = screenPoint(label, 0, 0);
    EXPECT_EQ(GetPixel(dc, labelCorner.x, labelCorner.y), RGB(0x00, 0x88, 0xFF)) << "label";
    RECT labelArea{};
    GetWindowRect(label, &labelArea);
    EXPECT_TRUE(containsColour(dc, labelArea, RGB(0xFF, 0xFF, 0x00))) << "label text";
    // Below the only row, so the list's background shows.
    const POINT listInside = screenPoint(list(), 250, 300);
    EXPECT_EQ(GetPixel(dc, listInside.x, listInside.y), RGB(0x00, 0x00, 0xFF)) << "list";
    RECT cell{};
    // LVM_GETITEMRECT reads which part of the item to measure from rect.left on the way in.
    cell.left = LVIR_LABEL;
    SendMessageA(list(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    MapWindowPoints(list(), HWND_DESKTOP, reinterpret_cast<POINT*>(&cell), 2);
    EXPECT_TRUE(containsColour(dc, cell, RGB(0xFF, 0xFF, 0x00))) << "list text";
    // The cell holds both the text colour and the text background.
    EXPECT_TRUE(containsColour(dc, cell, RGB(0x00, 0x00, 0xFF))) << "list text background";
    const HWND box = control("编辑框_IP");
    // Inside the empty IP box, which is 95 by 20, so only the box's white shows.
    const POINT boxInside = screenPoint(box, 80, 10);
    EXPECT_EQ(GetPixel(dc, boxInside.x, boxInside.y), RGB(0xFF, 0xFF, 0xFF)) << "entry box";
    ReleaseDC(nullptr, dc);
}

TEST_F(MainWindowTest, ListHasFiveLeftAlignedColumnsAndAHeaderThatDoesNotSort) {
    const char* const titles[] = {"用户名", "密码", "域名", "IP", "更新状态"};
    const int widths[] = {100, 100, 100, 90, 90};
    // Each column is read back with its text, width and format in one LVM_GETCOLUMNA call.
    for (int index = 0; index < 5; ++index) {
        char title[64] = {};
        LVCOLUMNA column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE;
        column.pszText = title;
        // The buffer size tells the list how much of the title it may copy.
        column.cchTextMax = sizeof title;
        ASSERT_TRUE(SendMessageA(list(), LVM_GETCOLUMNA, static_cast<WPARAM>(index),
                                 reinterpret_cast<LPARAM>(&column)))
            << index;
        EXPECT_STREQ(title, titles[index]);
        EXPECT_EQ(column.cx, widths[index]) << index;
        // Only the justification field is compared; the other format bits are checked on the next
        // line.
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT) << index;
        EXPECT_FALSE(column.fmt & (LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT)) << index;
    }
    LVCOLUMNA sixth{};
    sixth.mask = LVCF_WIDTH;
    // Asking for a sixth column fails, so the list has exactly five.
    EXPECT_FALSE(SendMessageA(list(), LVM_GETCOLUMNA, 5, reinterpret_cast<LPARAM>(&sixth)));
    EXPECT_EQ(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0), 0) << "the list starts empty";
    const HWND header = reinterpret_cast<HWND>(SendMessageA(list(), LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(IsWindowVisible(header));

    // A click on a column title does not reorder the rows.
    addRows({{"b", "", "", "", ""}, {"a", "", "", "", ""}, {"c", "", "", "", ""}});
    RECT title{};
    SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title));
    // Ten pixels into the first title, centred vertically, in the header's client coordinates,
    // which is what mouse messages carry.
    const LPARAM at = MAKELPARAM(title.left + 10, (title.top + title.bottom) / 2);
    // Posted as a press and a release so the header handles a whole click when the queue is
    // served.
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(header, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(test::servePosted(window_.get()));
    EXPECT_EQ(test::listCell(list(), 0, UserName), "b");
    EXPECT_EQ(test::listCell(list(), 1, UserName), "a");
    EXPECT_EQ(test::listCell(list(), 2, UserName), "c");
}

// ---- Created event and showing ---------------------------------------------------------------

// What the program's message box handler saw when the created event's lookup asked for its box.
struct SeenAtBox {
    // Stays false unless the handler ran; the test asserts it before reading the rest.
    bool asked = false;
    // Starts true, so only the handler's own reading can make the invisible check pass.
    bool windowVisible = true;
    // -1 marks that no count was taken.
    int rows = -1;
    Text text;
};

// This thread's main window, shown or not; never the window of another test program that runs
// at the same time.
HWND ownMainWindow() {
    // FindWindowExA with a null parent walks the top-level windows of the class, each call
    // continuing after the window found last.
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, kMainWindowClass, nullptr)) != nullptr) {
        // GetWindowThreadProcessId returns the owning thread, which tells this thread's window
        // from one of another test program.
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            return window;
        }
    }
    return nullptr;
}

TEST(MainWindowStartTest, CreatedEventLoadsTheFileAndLooksUpBeforeTheWindowIsShown) {
    TempDir dir;
    test::RefusedPort offline;
    // The second line has only three fields and a non-ASCII domain; both must load into five
    // columns.
    writeFileBytes(dir.file(kAccountFileName),
                   "用户甲|密码甲|a.example.org|10.0.0.1\r\n"
                   "user2|p|乙.example.org\r\n");
    Win32WindowSystem windows(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    SeenAtBox seen;
    // Installed before the window is created, so the lookup's box reaches this handler; the
    // previous handler comes back right after.
    const MessageBoxHandler previous =
        installMessageBoxHandler([&](const MessageBoxRequest& request) {
            const HWND main = ownMainWindow();
            seen.asked = true;
            // Read at the moment of the box: the window must exist but not yet be shown.
            seen.windowVisible = main != nullptr && IsWindowVisible(main);
            // The rows present when the box came show that the file was loaded before the lookup.
            seen.rows = windows.mainWindow()->accountList()->rowCount();
            seen.text = request.text;
        });
    // Returns only after the created event and the showing are done.
    ASSERT_TRUE(windows.createMainWindow());
    installMessageBoxHandler(previous);
    // The refused endpoints make the lookup fail: its box came while the window was invisible
    // and the file already loaded.
    ASSERT_TRUE(seen.asked);
    EXPECT_EQ(seen.text, "未与互联网连接！");
    EXPECT_FALSE(seen.windowVisible);
    EXPECT_EQ(seen.rows, 2);
    // Then shown, normal, in front, with the focus in the first entry box.
    MainWindow& window = *windows.mainWindow();
    EXPECT_TRUE(windows.mainWindowExists());
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    EXPECT_FALSE(IsIconic(window.handle()));
    EXPECT_EQ(GetForegroundWindow(), window.handle());
    // After showing, the focus is in the user name box.
    EXPECT_EQ(GetFocus(), window.control(ControlId::UserNameBox));
    AccountList& list = *window.accountList();
    ASSERT_EQ(list.rowCount(), 2);
    // The missing IP becomes an empty cell, and the status column stays empty after a failed
    // lookup.
    EXPECT_EQ(test::listRows(window.control(ControlId::AccountList)),
              (std::vector<Cells>{{"用户甲", "密码甲", "a.example.org", "10.0.0.1", ""},
                                  {"user2", "p", "乙.example.org", "", ""}}));
}

// A window that the created event's box outlived (the session ended meanwhile) is not shown, and
// no loop is run for it.
TEST(MainWindowStartTest, WindowClosedDuringTheCreatedEventIsNotShown) {
    TempDir dir;
    test::RefusedPort offline;
    // No account file is written first.
    Win32WindowSystem windows(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    const MessageBoxHandler previous = installMessageBoxHandler(
        [](const MessageBoxRequest&) { SendMessageA(ownMainWindow(), WM_ENDSESSION, TRUE, 0); });
    ASSERT_TRUE(windows.createMainWindow());
    installMessageBoxHandler(previous);
    EXPECT_FALSE(windows.mainWindowExists());
    EXPECT_EQ(ownMainWindow(), nullptr);
    // The file did not exist before; its presence shows the close saved on the way out.
    EXPECT_TRUE(std::filesystem::exists(dir.file(kAccountFileName))) << "saved on the way out";
    // The window is already gone, so the loop has nothing to wait for.
    windows.runMessageLoop();  // returns at once: there is nothing to wait for
    MSG quit;
    // No quit request may be left queued, since the loop was never asked to quit.
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// ---- Closing --------------------------------------------------------------------------------

// Rows whose bytes the save must keep exactly: two-byte characters, the single-byte code points
// 0x80 and 0xFF, an empty IP; the status column is never saved.
const std::vector<Cells> kRowsToSave{
    {"用户甲", "密码甲", "a.example.org", "10.0.0.1", "更新成功!"},
    {"\xFF\x80"
     "abc",
     "p", "b.example.org", "", "x"},
};
// The status column is dropped, fields are joined by | and each line ends in CR LF; an empty IP
// leaves a trailing |. The literal is split after \x80 because a hex escape takes every hex digit
// that follows, so "\x80abc" would read as one escape.
const Text kSavedRows =
    "用户甲|密码甲|a.example.org|10.0.0.1\r\n"
    "\xFF\x80"
    "abc|p|b.example.org|\r\n";

// The parameter is the name of the control that holds the focus when Esc arrives.
class EscClosesTest : public MainWindowFixture, public testing::WithParamInterface<const char*> {};

TEST_P(EscClosesTest, EscClosesTheWindowAndSavesTheRows) {
    addRows(kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(giveFocus(GetParam()));
    // Esc goes to the focused control, as the keyboard sends it, not to the main window.
    postKey(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_TRUE(serveUntilWindowGone());
    EXPECT_FALSE(window_->exists());
    // The saved bytes must match exactly, including the raw 0xFF and 0x80 bytes.
    EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
}

// gtest accepts only letters, digits and underscores in parameter names, so the index names each
// case.
INSTANTIATE_TEST_SUITE_P(FocusAnywhere, EscClosesTest,
                         testing::Values("超级列表框1", "编辑框_用户名", "编辑框_密码",
                                         "编辑框_域名", "编辑框_IP", "按钮1", "按钮2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return "FocusOnControl" + std::to_string(info.index);
                         });

// Esc with modifiers held, each case sending the message the keyboard would.
struct HeldEsc {
    const char* name;
    UINT message;  // as the keyboard sends Esc with these keys held
    // Both the generic and the left-hand key codes are set, so the check holds whichever code the
    // window asks about.
    std::vector<int> held;
};

void PrintTo(const HeldEsc& held, std::ostream* out) {
    *out << held.name;
}

class EscWithModifierTest : public MainWindowFixture,
                            public testing::WithParamInterface<HeldEsc> {};

TEST_P(EscWithModifierTest, DoesNotClose) {
    addRows(kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(giveFocus("编辑框_用户名"));
    // Held through the keyboard state, which the window reads when the key arrives.
    setKeysHeld(GetParam().held);
    postKey(GetParam().message, VK_ESCAPE);
    ASSERT_TRUE(test::servePosted(window_.get()));
    EXPECT_TRUE(window_->exists());
    EXPECT_TRUE(IsWindowVisible(main_));
    // The window stayed open and nothing was saved.
    EXPECT_FALSE(accountFileExists());
    // Plain Esc at the same place still closes it.
    setKeysHeld({});
    postKey(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(serveUntilWindowGone());
    EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
}

INSTANTIATE_TEST_SUITE_P(Modifiers, EscWithModifierTest,
                         testing::Values(HeldEsc{"Shift", WM_KEYDOWN, {VK_SHIFT, VK_LSHIFT}},
                                         HeldEsc{"Ctrl", WM_KEYDOWN, {VK_CONTROL, VK_LCONTROL}},
                                         HeldEsc{"Alt", WM_SYSKEYDOWN, {VK_MENU, VK_LMENU}},
                                         HeldEsc{"ShiftCtrl", WM_KEYDOWN, {VK_SHIFT, VK_CONTROL}}),
                         [](const testing::TestParamInfo<HeldEsc>& info) {
                             return std::string(info.param.name);
                         });

// A message sent straight to the main window and whether it must close it.
struct CloseRequest {
    const char* name;
    UINT message;
    WPARAM wParam;
    bool closes;
};

void PrintTo(const CloseRequest& request, std::ostream* out) {
    *out << request.name;
}

class CloseRequestTest : public MainWindowFixture,
                         public testing::WithParamInterface<CloseRequest> {};

// The close button, the system menu and Alt+F4 all come as SC_CLOSE; a session that ends closes
// the window too, so the accounts are saved.
TEST_P(CloseRequestTest, ClosesAndSavesOrLeavesAllAsItWas) {
    addRows(kRowsToSave);
    ASSERT_NO_FATAL_FAILURE(show());
    // Sent synchronously, so the window's handling has finished when SendMessageA returns and no
    // serving is needed.
    SendMessageA(main_, GetParam().message, GetParam().wParam, 0);
    if (GetParam().closes) {
        EXPECT_FALSE(IsWindow(main_));
        EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
    } else {
        EXPECT_TRUE(IsWindowVisible(main_));
        // Still shown and nothing saved.
        EXPECT_FALSE(accountFileExists());
    }
}

// WM_ENDSESSION with FALSE means the session goes on, so the window must stay.
INSTANTIATE_TEST_SUITE_P(
    Requests, CloseRequestTest,
    testing::Values(CloseRequest{"CloseCommand", WM_SYSCOMMAND, SC_CLOSE, true},
                    CloseRequest{"CloseMessage", WM_CLOSE, 0, true},
                    CloseRequest{"SessionEnds", WM_ENDSESSION, TRUE, true},
                    CloseRequest{"SessionGoesOn", WM_ENDSESSION, FALSE, false}),
    [](const testing::TestParamInfo<CloseRequest>& info) { return std::string(info.param.name); });

// The will-be-destroyed event runs while the controls exist, and a worker that holds the list
// meets an empty one afterwards.
TEST_F(MainWindowTest, ClosingDetachesTheListAfterSaving) {
    addRows(kRowsToSave);
    // Shared ownership keeps the list object alive after the window is gone, as a worker holding
    // it would.
    std::shared_ptr<AccountList> held = window_->accountList();
    SendMessageA(main_, WM_CLOSE, 0, 0);
    // The save happened before the list was detached, since the rows are in the file.
    EXPECT_EQ(readFileBytes(accountFile()), kSavedRows);
    EXPECT_EQ(held->rowCount(), 0);
    // -1 shows that a detached list refuses new rows.
    EXPECT_EQ(held->insertRow("x"), -1);
}

// Destroying the window ends the loop only once the loop has been entered.
TEST_F(MainWindowTest, DestructionPostsTheQuitRequestOnlyOnceAsked) {
    MSG quit;
    DestroyWindow(main_);
    // The fixture's window was never asked to quit on destruction, so no quit request is posted.
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // A separate file name keeps this window's save away from the fixture's account file.
    MainWindow second(dir_.file("second.ini"), test::refusedEndpoints(offline_));
    ASSERT_TRUE(second.create());
    second.quitWhenDestroyed();
    DestroyWindow(second.handle());
    // PM_REMOVE takes the quit request out of the queue so it cannot end a later test's loop.
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // The quit request carries exit code 0.
    EXPECT_EQ(quit.wParam, 0u);
}

// ---- Keys -----------------------------------------------------------------------------------

// Counts the clicks that either button reports, wherever its parent is.
class ClickCounter {
  public:
    // Both parents are subclassed because 按钮1 sits in the group and reports to it, while 按钮2
    // reports to the main window.
    explicit ClickCounter(std::initializer_list<HWND> parents) : parents_(parents) {
        for (HWND parent : parents_) {
            // The counter's own address is the subclass data, so it must stay alive until the
            // destructor removes both subclasses.
            SetWindowSubclass(parent, count, 0, reinterpret_cast<DWORD_PTR>(this));
        }
    }
    ~ClickCounter() {
        for (HWND parent : parents_) {
            RemoveWindowSubclass(parent, count, 0);
        }
    }
    int clicks = 0;

  private:
    static LRESULT CALLBACK count(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
        // Buttons report a click as WM_COMMAND with BN_CLICKED in the high word of wParam.
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            ++reinterpret_cast<ClickCounter*>(data)->clicks;
        }
        // Passed on so the window still runs its command for the click; the counter only watches.
        return DefSubclassProc(window, message, wParam, lParam);
    }
    std::vector<HWND> parents_;
};

TEST_F(MainWindowTest, EnterPressesNoButtonAndMovesNoFocus) {
    ASSERT_NO_FATAL_FAILURE(show());
    for (const char* name : {"按钮1", "按钮2"}) {
        // Neither button is the default button, so Enter has none to press.
        EXPECT_EQ(styleOf(control(name)) & BS_TYPEMASK, BS_PUSHBUTTON) << name;
    }
    ClickCounter counter({main_, control("分组框1")});
    for (const char* name : {"超级列表框1", "编辑框_用户名", "编辑框_密码", "编辑框_域名",
                             "编辑框_IP", "按钮1", "按钮2"}) {
        ASSERT_NO_FATAL_FAILURE(giveFocus(name));
        postKey(WM_KEYDOWN, VK_RETURN);
        // 0xC0000001 sets the previous-state and transition bits and a repeat count of 1, as a
        // real key release carries.
        PostMessageA(GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
        ASSERT_TRUE(test::servePosted(window_.get()));
        EXPECT_EQ(GetFocus(), control(name)) << "Enter moved the focus from " << name;
    }
    EXPECT_EQ(counter.clicks, 0);
    // A pressed add button with empty boxes would have asked for a box, so none appearing adds a
    // second proof.
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0), 0);
    // The counter does see a click.
    SendMessageA(control("按钮1"), BM_CLICK, 0, 0);
    EXPECT_EQ(counter.clicks, 1);
}

TEST_F(MainWindowTest, TabAndShiftTabVisitEveryControlThatTakesTheFocusInLayoutOrder) {
    ASSERT_NO_FATAL_FAILURE(show());
    // The password box holds text so the selection check at the end can measure it.
    SetWindowTextA(control("编辑框_密码"), "secret");
    const char* const order[] = {"超级列表框1", "编辑框_用户名", "编辑框_密码", "编辑框_域名",
                                 "编辑框_IP",   "按钮1",         "按钮2"};
    constexpr int kStops = 7;
    ASSERT_NO_FATAL_FAILURE(giveFocus(order[0]));
    // step % kStops wraps: the seventh Tab returns to the list at index 0.
    for (int step = 1; step <= kStops; ++step) {
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        EXPECT_EQ(GetFocus(), control(order[step % kStops])) << "Tab " << step;
    }
    setKeysHeld({VK_SHIFT, VK_LSHIFT});
    for (int step = 1; step <= kStops; ++step) {
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        // Walks backwards: the first Shift+Tab gives (7 - 1) % 7 = 6, the update button, and the
        // seventh gives 0, the list.
        EXPECT_EQ(GetFocus(), control(order[(kStops - step) % kStops])) << "Shift+Tab " << step;
    }
    setKeysHeld({});
    // Reached by Tab, a box has its text selected, as in a dialog; no tab character is typed.
    ASSERT_NO_FATAL_FAILURE(giveFocus("编辑框_用户名"));
    postKey(WM_KEYDOWN, VK_TAB);
    ASSERT_TRUE(test::servePosted(window_.get()));
    // Start and end begin at values EM_GETSEL must overwrite, so an unchanged pair fails.
    DWORD start = 1;
    DWORD end = 0;
    SendMessageA(control("编辑框_密码"), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // 6 is the length of "secret", so the whole text is selected.
    EXPECT_EQ(end, 6u);
    EXPECT_EQ(windowText(control("编辑框_用户名")), "");
    EXPECT_EQ(windowText(control("编辑框_密码")), "secret");
}

// Every control that takes the focus, in the order in which Tab visits them.
const char* const kTabOrder[] = {"超级列表框1", "编辑框_用户名", "编辑框_密码", "编辑框_域名",
                                 "编辑框_IP",   "按钮1",         "按钮2"};

// A list with rows still lets Tab and Shift+Tab move the focus out, both before a row is chosen
// and after.
TEST_F(MainWindowTest, TabAndShiftTabLeaveTheListThatHasRows) {
    addRows({{"甲", "1", "a.example.org", "", ""}, {"乙", "2", "b.example.org", "", ""}});
    ASSERT_NO_FATAL_FAILURE(show());
    // As the list stands before it was ever clicked, and with a row selected and focused.
    for (bool rowChosen : {false, true}) {
        if (rowChosen) {
            LVITEMA item{};
            // Both selected and focused, as a click on the row would leave it.
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(list(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
        }
        ASSERT_NO_FATAL_FAILURE(giveFocus("超级列表框1"));
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        EXPECT_EQ(GetFocus(), control("编辑框_用户名")) << "Tab, row chosen " << rowChosen;
        ASSERT_NO_FATAL_FAILURE(giveFocus("超级列表框1"));
        setKeysHeld({VK_SHIFT, VK_LSHIFT});
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        setKeysHeld({});
        EXPECT_EQ(GetFocus(), control("按钮2")) << "Shift+Tab, row chosen " << rowChosen;
    }
}

// The screen's pixels in an area (screen coordinates), row by row, as 0x00RRGGBB.
std::vector<DWORD> captureScreen(const RECT& area) {
    // Width and height come from the area itself, so the result holds width times height pixels.
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes a top-down DIB, so the first row in memory is the top of the area.
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    // 32 bits with BI_RGB gives one DWORD per pixel with blue in the low byte, which reads as
    // 0x00RRGGBB.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    // If the DIB cannot be made the result is empty, which callers check.
    if (bitmap != nullptr) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // Makes sure the copy has reached the bits before they are read.
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        pixels.assign(first, first + static_cast<std::size_t>(width) * height);
        // The old bitmap is selected back before the DIB is deleted, since a bitmap still selected
        // into a DC cannot be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Pixels of `area` whose colour changed by a clear step between two captures of `whole`.
int clearChanges(const std::vector<DWORD>& before, const std::vector<DWORD>& after,
                 const RECT& whole, const RECT& area) {
    const int width = whole.right - whole.left;
    int count = 0;
    // The area is clipped to the captured rectangle, so an inflated area near the edge reads no
    // pixel outside it.
    for (int y = std::max(area.top, whole.top); y < std::min(area.bottom, whole.bottom); ++y) {
        for (int x = std::max(area.left, whole.left); x < std::min(area.right, whole.right); ++x) {
            // Row-major index into a capture of whole, matching captureScreen's layout.
            const std::size_t at =
                static_cast<std::size_t>(y - whole.top) * width + (x - whole.left);
            // at() throws on a bad index rather than reading past the vector.
            const DWORD a = before.at(at);
            const DWORD b = after.at(at);
            int step = 0;
            for (int shift : {0, 8, 16}) {
                step += std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF));
            }
            // A clear step is 192 or more. White to black is 765 and counts; a shift of 40 in each
            // channel is 120 and does not.
            count += step >= 192 ? 1 : 0;
        }
    }
    return count;
}

// The parameter says whether the list holds rows while the cues are checked.
class FocusCueTest : public MainWindowFixture, public testing::WithParamInterface<bool> {};

TEST_P(FocusCueTest, TheKeyboardFocusShowsClearlyOnEveryControl) {
    if (GetParam()) {
        addRows({{"甲", "1", "a.example.org", "", ""}, {"乙", "2", "b.example.org", "", ""}});
    }
    ASSERT_NO_FATAL_FAILURE(show());
    // Starting on the last stop makes the first Tab wrap to the list, so the loop visits kTabOrder
    // in order.
    ASSERT_NO_FATAL_FAILURE(giveFocus("按钮2"));
    ASSERT_TRUE(test::servePosted(window_.get()));
    // What waits to be painted is painted before each capture.
    const auto paintNow = [this] {
        // Paints what is already invalid without invalidating more, so the capture shows the
        // window's own reaction to the focus change.
        RedrawWindow(main_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    paintNow();
    RECT whole{};
    GetWindowRect(main_, &whole);
    std::vector<DWORD> before = captureScreen(whole);
    for (const char* name : kTabOrder) {
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        ASSERT_EQ(GetFocus(), control(name));
        paintNow();
        const std::vector<DWORD> after = captureScreen(whole);
        RECT area{};
        GetWindowRect(control(name), &area);
        // For an entry box of 95 by 20 this is 2 * (95 + 20) = 230 pixels that must change
        // clearly.
        const int perimeter = 2 * ((area.right - area.left) + (area.bottom - area.top));
        // Widened by 4 on each side so a focus mark drawn just outside the control also counts.
        InflateRect(&area, 4, 4);
        // At least a line all around the control; a caret alone is far less.
        EXPECT_GE(clearChanges(before, after, whole, area), perimeter) << name;
        // Each step compares only with the previous one, so the cue must come from this focus
        // change.
        before = after;
    }
}

INSTANTIATE_TEST_SUITE_P(List, FocusCueTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ListWithRows")
                                               : std::string("EmptyList");
                         });

TEST_F(MainWindowTest, ListScrollBarsKeepTheSystemColours) {
    std::vector<Cells> rows;
    // Forty rows are more than the list shows, so a vertical scroll bar appears.
    for (int i = 0; i < 40; ++i) {
        rows.push_back({"user" + std::to_string(i), "pw", "a.example.org", "", ""});
    }
    addRows(rows);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(test::servePosted(window_.get()));
    RECT bar{};
    GetWindowRect(list(), &bar);
    // The right-hand strip of the list's window rectangle, the scroll bar's width plus 2 pixels
    // for the border.
    bar.left = bar.right - 2 - GetSystemMetrics(SM_CXVSCROLL);
    const std::vector<DWORD> pixels = captureScreen(bar);
    ASSERT_FALSE(pixels.empty());
    const COLORREF system = GetSysColor(COLOR_BTNFACE);
    // COLORREF keeps red in the low byte; this reorders it to the 0x00RRGGBB layout of the
    // capture.
    const DWORD faceColour = (static_cast<DWORD>(GetRValue(system)) << 16) |
                             (static_cast<DWORD>(GetGValue(system)) << 8) | GetBValue(system);
    int yellow = 0;
    int face = 0;
    for (DWORD pixel : pixels) {
        yellow += (pixel & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
        face += (pixel & 0xFFFFFF) == faceColour ? 1 : 0;
    }
    // The list's yellow text colour must not have reached the scroll bar.
    EXPECT_EQ(yellow, 0);
    EXPECT_GT(face, 0) << "no scroll bar drawn in the system's colours";
}

// ---- Entry boxes ----------------------------------------------------------------------------

void typeChars(HWND box, const std::string& text) {
    for (char c : text) {
        // Sent byte by byte; the cast keeps bytes from 0x80 up from turning negative.
        PostMessageA(box, WM_CHAR, static_cast<unsigned char>(c), 1);
    }
}

bool putOnClipboard(HWND owner, const std::string& text) {
    if (!OpenClipboard(owner)) {
        return false;
    }
    // Emptying the clipboard while it is open makes owner its owner.
    EmptyClipboard();
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    // The trailing zero is copied too, so the clipboard text ends where the string does, or
    // earlier at an embedded zero byte.
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    const bool put = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    return put;
}

// One box with the text typed into it and the text that must remain, then the same for a paste.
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
    // Emptied first so the paste is not added to the typed text.
    SetWindowTextA(box, "");
    ASSERT_TRUE(putOnClipboard(main_, entry.pasted));
    // WM_PASTE is handled synchronously, so the box's text can be read at once.
    SendMessageA(box, WM_PASTE, 0, 0);
    EXPECT_EQ(windowText(box), entry.keptWhenPasted);
    // Only the IP and user name boxes are read back through entryText; for the password and domain
    // cases the user name box is read, which those cases never fill, so it must be empty.
    EXPECT_EQ(window_->entryText(entry.box == std::string("编辑框_IP") ? EntryBox::Ip
                                                                       : EntryBox::UserName),
              entry.box == std::string("编辑框_IP") || entry.box == std::string("编辑框_用户名")
                  ? entry.keptWhenPasted
                  : Text());
}

// Thirty copies of a ten-character piece, 300 characters in all, kept whole by every box but the
// IP box.
const std::string kLongTyped = [] {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "user.name-";
    }
    return text;
}();
// Forty copies, also kept whole, so these boxes set no limit that these lengths reach.
const std::string kLongPasted = [] {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "域名-example-";
    }
    return text;
}();

// The IP box takes 15 characters: "123.123.123.1234" has 16 and loses its last, as does
// "255.255.255.2551".
INSTANTIATE_TEST_SUITE_P(
    Boxes, EntryBoxTest,
    testing::Values(EntryCase{"编辑框_IP", "123.123.123.1234", "123.123.123.123",
                              "255.255.255.2551", "255.255.255.255"},
                    EntryCase{"编辑框_用户名", kLongTyped, kLongTyped, kLongPasted, kLongPasted},
                    EntryCase{"编辑框_密码", kLongTyped, kLongTyped, kLongPasted, kLongPasted},
                    EntryCase{"编辑框_域名", kLongTyped, kLongTyped, kLongPasted, kLongPasted},
                    // A box holds one line: a pasted text keeps its first line, and the
                    // clipboard's text ends at its first zero byte.
                    EntryCase{"编辑框_用户名", "neu", "neu", "u1\r\nu2", "u1"},
                    EntryCase{"编辑框_用户名", "neu", "neu", std::string("ab\0\r\ncd", 6), "ab"},
                    EntryCase{"编辑框_IP", "1.2.3.4", "1.2.3.4", "198.51.100.4\r\n10.0.0.1",
                              "198.51.100.4"}),
    [](const testing::TestParamInfo<EntryCase>& info) {
        // Several cases share a box name, so the index tells them apart.
        return "Box" + std::to_string(info.index);
    });

// ---- Popup menu -----------------------------------------------------------------------------

enum class MenuAction { Dismiss, ChooseDelete, ChooseClear };

// What the helper thread read from the popup menu while it was open.
struct PopupSeen {
    bool opened = false;
    RECT rect{};
    std::vector<std::string> items;
    int separators = 0;
    int disabled = 0;
    HWND owner = nullptr;
    // -2 is neither a row nor -1 for no selection, so an unread value shows.
    int selectedWhileOpen = -2;  // the list's selection while the menu is open
};

// A right-button press on the list at a point of its client area, the pointer there. A helper
// thread finds the menu (the UI thread sits in its loop meanwhile), notes what it shows, works it
// with the keyboard, and once the menu has gone releases the button, which ends the list's own
// handling of the press.
PopupSeen rightPressOnList(MainWindow& window, POINT at, MenuAction action) {
    const HWND list = window.control(ControlId::AccountList);
    POINT onScreen = at;
    ClientToScreen(list, &onScreen);
    // The pointer is moved to the press point because the menu opens relative to the pointer.
    SetCursorPos(onScreen.x, onScreen.y);
    // Shared with the helper thread, so they stay alive even if the thread is detached below.
    auto seen = std::make_shared<PopupSeen>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<AccountList> accounts = window.accountList();
    const DWORD uiThread = GetCurrentThreadId();
    std::thread helper([=] {
        // Waits for a window of the system's popup-menu class that belongs to the UI thread.
        const HWND menu = test::waitForThreadWindow(uiThread, "#32768");
        if (menu != nullptr) {
            seen->opened = true;
            GetWindowRect(menu, &seen->rect);
            seen->owner = GetWindow(menu, GW_OWNER);
            const auto items = reinterpret_cast<HMENU>(SendMessageA(menu, 0x01E1, 0, 0));
            for (int i = 0; i < GetMenuItemCount(items); ++i) {
                char text[64] = {};
                MENUITEMINFOA item{};
                item.cbSize = sizeof item;
                item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
                item.dwTypeData = text;
                item.cch = sizeof text;
                // TRUE takes i as a position, so separators are counted as items too.
                GetMenuItemInfoA(items, static_cast<UINT>(i), TRUE, &item);
                if (item.fType & MFT_SEPARATOR) {
                    ++seen->separators;
                } else {
                    seen->items.emplace_back(text);
                }
                if (item.fState & MFS_DISABLED) {
                    ++seen->disabled;
                }
            }
            // Served by the menu's own loop.
            seen->selectedWhileOpen = accounts->selectedRow();
            // Posted as a press and release to the menu window, which handles them in its own
            // loop.
            const auto key = [menu](WPARAM code) {
                PostMessageA(menu, WM_KEYDOWN, code, 1);
                PostMessageA(menu, WM_KEYUP, code, 0xC0000001);
            };
            switch (action) {
                case MenuAction::Dismiss:
                    key(VK_ESCAPE);
                    break;
                case MenuAction::ChooseDelete:
                    // One Down reaches the first item, 删除; two reach the second, 清空.
                    key(VK_DOWN);
                    key(VK_RETURN);
                    break;
                case MenuAction::ChooseClear:
                    key(VK_DOWN);
                    key(VK_DOWN);
                    key(VK_RETURN);
                    break;
            }
            // Waits without pumping messages, since this thread has no window to serve.
            test::waitWithoutMessages([menu] { return !IsWindowVisible(menu); });
        }
        // The release goes out even if no menu was found, so the UI thread's wait ends either way.
        PostMessageA(list, WM_RBUTTONUP, 0, test::pointParam(at));
        done->store(true);
    });
    // Posted, so the list handles the press only when serveUntil serves the queue; the menu then
    // opens inside that serving.
    PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, test::pointParam(at));
    const bool finished = test::serveUntil([&] { return done->load(); }, &window);
    if (finished) {
        helper.join();
        // Handles anything the button release left queued before the test reads the list.
        test::servePosted(&window);
    } else {
        // When the wait gives up, the thread is detached rather than joined, so the test cannot
        // hang.
        helper.detach();
    }
    return *seen;
}

struct PopupCase {
    const char* name;
    std::vector<Cells> rows;
    // The row the test clicks before the right press.
    int userSelects;  // -1: no row selected before the press
    int pressedRow;   // -1: below the rows
    MenuAction action;
    std::vector<Cells> rowsAfter;
    // Whether the account file written at the start still exists afterwards.
    bool fileKept;
    int selectedAfter;  // the list handled the press once the menu had gone
};

void PrintTo(const PopupCase& popup, std::ostream* out) {
    *out << popup.name;
}

const Cells kRow0{"甲", "1", "a", "", ""};
const Cells kRow1{"乙", "2", "b", "", ""};
const Cells kRow2{"丙", "3", "c", "", ""};

class PopupMenuTest : public MainWindowFixture, public testing::WithParamInterface<PopupCase> {};

TEST_P(PopupMenuTest, OpensBelowRightOfThePointerAndRunsTheChosenCommand) {
    const PopupCase& popup = GetParam();
    // The file exists at the start, so a clear that removes it shows.
    writeFileBytes(accountFile(), "甲|1|a|\r\n");
    addRows(popup.rows);
    ASSERT_NO_FATAL_FAILURE(show());
    if (popup.userSelects >= 0) {
        ASSERT_TRUE(test::clickRow(*window_, list(), popup.userSelects));
    }
    ASSERT_EQ(test::listSelectedRow(list()), popup.userSelects);
    const POINT at =
        popup.pressedRow >= 0 ? test::rowCentre(list(), popup.pressedRow) : POINT{40, 300};
    POINT pointer = at;
    ClientToScreen(list(), &pointer);
    const PopupSeen seen = rightPressOnList(*window_, at, popup.action);
    ASSERT_TRUE(seen.opened);
    // The menu's top-left corner sits 3 pixels right of and below the pointer.
    EXPECT_EQ(seen.rect.left, pointer.x + 3);
    EXPECT_EQ(seen.rect.top, pointer.y + 3);
    EXPECT_EQ(seen.items, (std::vector<std::string>{"删除", "清空"}));
    EXPECT_EQ(seen.separators, 0);
    EXPECT_EQ(seen.disabled, 0);
    // The selection while the menu was open is still the one from before, so the list had not yet
    // handled the press.
    EXPECT_EQ(seen.selectedWhileOpen, popup.userSelects) << "the press reached the list early";
    EXPECT_EQ(test::listRows(list()), popup.rowsAfter);
    EXPECT_EQ(accountFileExists(), popup.fileKept);
    EXPECT_EQ(test::listSelectedRow(list()), popup.selectedAfter);
    EXPECT_EQ(GetFocus(), list()) << "the list took the focus on the press";
    EXPECT_TRUE(IsWindowVisible(main_)) << "Esc in the menu closes only the menu";
}

// In DeleteRemovesTheSelectedRow row 1 is deleted, then the press at row 1's centre selects index
// 1 again, now 丙.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupMenuTest,
    testing::Values(PopupCase{"EmptyListDismissed", {}, -1, -1, MenuAction::Dismiss, {}, true, -1},
                    PopupCase{"DismissedChangesNothing",
                              {kRow0, kRow1},
                              0,
                              0,
                              MenuAction::Dismiss,
                              {kRow0, kRow1},
                              true,
                              0},
                    PopupCase{"PressOnAnUnselectedRowSelectsItAfterTheMenu",
                              {kRow0, kRow1, kRow2},
                              -1,
                              1,
                              MenuAction::Dismiss,
                              {kRow0, kRow1, kRow2},
                              true,
                              1},
                    PopupCase{"DeleteRemovesTheSelectedRow",
                              {kRow0, kRow1, kRow2},
                              1,
                              1,
                              MenuAction::ChooseDelete,
                              {kRow0, kRow2},
                              true,
                              1},
                    PopupCase{"DeleteWithoutSelectionRemovesNothing",
                              {kRow0, kRow1},
                              -1,
                              -1,
                              MenuAction::ChooseDelete,
                              {kRow0, kRow1},
                              true,
                              -1},
                    PopupCase{"ClearEmptiesTheListAndDeletesTheFile",
                              {kRow0, kRow1},
                              1,
                              -1,
                              MenuAction::ChooseClear,
                              {},
                              false,
                              -1},
                    PopupCase{"ClearOnAnEmptyListDeletesTheFile",
                              {},
                              -1,
                              -1,
                              MenuAction::ChooseClear,
                              {},
                              false,
                              -1}),
    [](const testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

// ---- Commands through the controls
// ---------------------------------------------------------------

struct AddCase {
    const char* name;
    // Entered into the four boxes in this order before the clicks.
    std::array<std::string, 4> typed;  // user name, password, domain, IP
    // Put into publicIpText for the add command to use.
    std::string publicIp;
    // Identical rows repeat because both clicks add an account.
    std::vector<Cells> rowsAfter;  // after two clicks on 添加
    // The number of error boxes, one for each click refused.
    int boxes;
};

void PrintTo(const AddCase& add, std::ostream* out) {
    *out << add.name;
}

class AddButtonTest : public MainWindowFixture, public testing::WithParamInterface<AddCase> {};

TEST_P(AddButtonTest, AddsTheTypedAccountOrShowsTheBox) {
    const AddCase& add = GetParam();
    publicIpText = add.publicIp;
    ASSERT_NO_FATAL_FAILURE(show());
    const char* const boxNames[] = {"编辑框_用户名", "编辑框_密码", "编辑框_域名", "编辑框_IP"};
    for (int i = 0; i < 4; ++i) {
        const HWND box = control(boxNames[i]);
        // Selecting all before replacing makes each box hold exactly the typed text.
        SendMessageA(box, EM_SETSEL, 0, -1);
        SendMessageA(box, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(add.typed[static_cast<std::size_t>(i)].c_str()));
    }
    for (int click = 0; click < 2; ++click) {
        SendMessageA(control("按钮1"), BM_CLICK, 0, 0);
    }
    EXPECT_EQ(test::listRows(list()), add.rowsAfter);
    ASSERT_EQ(static_cast<int>(boxes_.boxes.size()), add.boxes);
    for (const MessageBoxRequest& box : boxes_.boxes) {
        EXPECT_EQ(box.text, "用户名密码或域名未填写！");
        EXPECT_EQ(box.title, "请填写完整！");
        EXPECT_EQ(box.icon, MessageIcon::Error);
    }
    // The boxes keep their texts.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(windowText(control(boxNames[i])), add.typed[static_cast<std::size_t>(i)]);
    }
    // Adding changes only the list; the file is written only on closing.
    EXPECT_FALSE(accountFileExists()) << "adding writes no file";
}

// TypedIpShowsInBothColumns puts the typed address in the IP and status cells, while an empty IP
// puts the public address, or nothing, in the status cell only.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddButtonTest,
    testing::Values(AddCase{"NoIpShowsThePublicAddress",
                            {"用户甲", "密码", "家.example.net", ""},
                            "203.0.113.9",
                            {{"用户甲", "密码", "家.example.net", "", "203.0.113.9"},
                             {"用户甲", "密码", "家.example.net", "", "203.0.113.9"}},
                            0},
                    AddCase{
                        "NoIpAndNoPublicAddress",
                        {"u", "p", "d.example.net", ""},
                        "",
                        {{"u", "p", "d.example.net", "", ""}, {"u", "p", "d.example.net", "", ""}},
                        0},
                    AddCase{"TypedIpShowsInBothColumns",
                            {"u", "p", "d.example.net", "192.0.2.4"},
                            "203.0.113.9",
                            {{"u", "p", "d.example.net", "192.0.2.4", "192.0.2.4"},
                             {"u", "p", "d.example.net", "192.0.2.4", "192.0.2.4"}},
                            0},
                    AddCase{"SpacesCountAsFilled",
                            {" ", " ", " ", ""},
                            "",
                            {{" ", " ", " ", "", ""}, {" ", " ", " ", "", ""}},
                            0},
                    AddCase{"MissingPassword", {"u", "", "d.example.net", "1.2.3.4"}, "", {}, 2},
                    AddCase{"AllMissing", {"", "", "", ""}, "", {}, 2}),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// ---- The window system ----------------------------------------------------------------------

// The whole start-up and loop in this process: the created event's box (the lookup fails) posts
// Esc to the window, which the loop then hands to the window's own handling.
TEST(Win32WindowSystemTest, StartProgramRunsTheLoopUntilEscClosesTheWindow) {
    TempDir dir;
    test::RefusedPort offline;
    writeFileBytes(dir.file(kAccountFileName), "用户甲|密码甲|a.example.org|10.0.0.1\r\n");
    Win32WindowSystem windows(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    int boxesSeen = 0;
    // The box posts Esc instead of sending it, so the loop in startProgram delivers it to the
    // window.
    const MessageBoxHandler previous = installMessageBoxHandler([&](const MessageBoxRequest&) {
        ++boxesSeen;
        PostMessageA(ownMainWindow(), WM_KEYDOWN, VK_ESCAPE, 1);
    });
    // The safety net of a loop that never ends: a quit request of its own.
    bool safetyFired = false;
    // Static because the timer callback is a lambda without captures, which is what lets it
    // convert to a TIMERPROC.
    static bool* fired = nullptr;
    fired = &safetyFired;
    // With no window, SetTimer makes a thread timer whose message the loop dispatches; after 60
    // seconds it quits with code 1, which the checks below catch.
    const UINT_PTR safety = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) {
        *fired = true;
        PostQuitMessage(1);
    });
    // Runs the created event, the showing and the loop, and returns the loop's exit code.
    const int exitCode = startProgram(windows);
    KillTimer(nullptr, safety);
    installMessageBoxHandler(previous);
    EXPECT_FALSE(safetyFired);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_FALSE(windows.mainWindowExists());
    // The bytes read in are saved back unchanged.
    EXPECT_EQ(readFileBytes(dir.file(kAccountFileName)),
              "用户甲|密码甲|a.example.org|10.0.0.1\r\n");
    runExitRoutines();
}

struct BoxCase {
    const char* name;
    MessageIcon icon;
    const char* title;       // as asked for
    const char* shownTitle;  // as shown
    // The system icon that LoadIconA(nullptr, ...) returns for this case.
    LPCSTR systemIcon;
};

void PrintTo(const BoxCase& box, std::ostream* out) {
    *out << box.name;
}

class Win32MessageBoxTest : public testing::TestWithParam<BoxCase> {};

// The box as a user sees it, while the main window exists: found from another thread, which reads
// it and presses OK.
TEST_P(Win32MessageBoxTest, ShowsOneOkButtonAndTheIconWithoutOwnerAndDisablesTheWindow) {
    const BoxCase& expected = GetParam();
    TempDir dir;
    test::RefusedPort offline;
    MainWindow window(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    ASSERT_TRUE(window.create());
    window.showAsForeground();
    // Real boxes replace any handler for this test; the handler is reset again at the end.
    installWin32MessageBoxes();
    struct Seen {
        bool found = false;
        std::string text;
        bool ok = false;
        // Starts true and is cleared only once the box is found, so a box never found cannot pass.
        bool otherButtons = true;
        // A non-null start, so only a box that really has no owner passes the null check.
        HWND owner = reinterpret_cast<HWND>(1);
        bool mainEnabled = true;
        HICON icon = nullptr;
    };
    auto seen = std::make_shared<Seen>();
    const DWORD uiThread = GetCurrentThreadId();
    const HWND main = window.handle();
    std::thread reader([=] {
        // Waits for a dialog window of the UI thread with the title as shown, which for the
        // default title differs from the one asked for.
        const HWND box = test::waitForThreadWindow(uiThread, "#32770", expected.shownTitle);
        if (box == nullptr) {
            return;
        }
        seen->found = true;
        seen->owner = GetWindow(box, GW_OWNER);
        seen->mainEnabled = IsWindowEnabled(main);
        seen->ok = GetDlgItem(box, IDOK) != nullptr;
        seen->otherButtons = false;
        // Any button other than OK makes this true.
        for (int id : {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
            seen->otherButtons = seen->otherButtons || GetDlgItem(box, id) != nullptr;
        }
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char name[16] = {};
            GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, "Static") != 0) {
                continue;
            }
            // Static children are told apart by type: the icon one holds the box's icon, the other
            // the text.
            if ((styleOf(child) & SS_TYPEMASK) == SS_ICON) {
                seen->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
            } else if (windowText(child) == "第一行\r\n第二行") {
                seen->text = windowText(child);
            }
        }
        // Pressing OK ends showMessageBox on the UI thread, so join can return.
        test::pressOk(box);
    });
    // Blocks until the reader thread presses OK.
    showMessageBox("第一行\r\n第二行", expected.title, expected.icon);
    reader.join();
    installMessageBoxHandler({});
    ASSERT_TRUE(seen->found);
    EXPECT_EQ(seen->text, "第一行\r\n第二行");
    EXPECT_TRUE(seen->ok);
    EXPECT_FALSE(seen->otherButtons);
    EXPECT_EQ(seen->owner, nullptr);
    EXPECT_FALSE(seen->mainEnabled) << "task-modal: the thread's windows are disabled";
    EXPECT_TRUE(IsWindowEnabled(main)) << "and enabled again afterwards";
    // LoadIconA with a null instance returns the shared system icon, the same handle on each call,
    // so handles compare directly.
    EXPECT_EQ(seen->icon, LoadIconA(nullptr, expected.systemIcon));
}

// An empty title is shown as 信息：.
INSTANTIATE_TEST_SUITE_P(
    Icons, Win32MessageBoxTest,
    testing::Values(BoxCase{"Error", MessageIcon::Error, "请填写完整！", "请填写完整！", IDI_ERROR},
                    BoxCase{"InformationWithDefaultTitle", MessageIcon::Information, "", "信息：",
                            IDI_INFORMATION}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
