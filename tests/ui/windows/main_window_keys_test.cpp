// The Win32 main window's keys: Enter presses nothing, Tab and Shift+Tab go round the controls,
// and the focus shows on each.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// Counts the clicks that either button reports, wherever its parent is.
class ClickCounter {
  public:
    // Each parent is subclassed with count and this counter's address as reference data, so one
    // callback serves every parent and finds the right counter. The counter must stay in place for
    // as long as the subclasses exist, and the destructor removes them. SetWindowSubclass works
    // only on windows of the calling thread.
    explicit ClickCounter(std::initializer_list<HWND> parents) : parents_(parents) {
        for (HWND parent : parents_) {
            SetWindowSubclass(parent, count, 0, reinterpret_cast<DWORD_PTR>(this));
        }
    }
    // Removes the subclass, matched by the same callback and id 0, from each parent, so no later
    // message reaches a counter that no longer exists.
    ~ClickCounter() {
        for (HWND parent : parents_) {
            RemoveWindowSubclass(parent, count, 0);
        }
    }
    // The sum of BN_CLICKED notifications from all parents. It starts at 0 and the test reads it
    // directly.
    int clicks = 0;

  private:
    // A button reports a click to its parent as WM_COMMAND with BN_CLICKED in the high word of
    // wParam, so this counts exactly those. Every message, counted or not, goes on to
    // DefSubclassProc so the window's own handling still runs.
    static LRESULT CALLBACK count(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            ++reinterpret_cast<ClickCounter*>(data)->clicks;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
    // Kept so the destructor removes the subclass from the same windows it was set on.
    std::vector<HWND> parents_;
};

TEST_F(MainWindowTest, EnterPressesNoButtonAndMovesNoFocus) {
    ASSERT_NO_FATAL_FAILURE(show());
    // BS_TYPEMASK isolates the button type. A BS_DEFPUSHBUTTON would not equal BS_PUSHBUTTON, and
    // such a default button is what Enter presses.
    for (const char* name : {"按钮1", "按钮2"}) {
        EXPECT_EQ(styleOf(control(name)) & BS_TYPEMASK, BS_PUSHBUTTON) << name;
    }
    // Both the main window and the group box are watched, because a button's BN_CLICKED goes to
    // whichever window is its parent.
    ClickCounter counter({main_, control("分组框1")});
    for (const char* name : {"超级列表框1", "编辑框_用户名", "编辑框_密码", "编辑框_域名",
                             "编辑框_IP", "按钮1", "按钮2"}) {
        ASSERT_NO_FATAL_FAILURE(giveFocus(name));
        // The key-down goes through postKey and the key-up goes straight to whatever has the
        // focus. Both are only posted, so servePosted must run them through the queue before the
        // focus is read.
        postKey(WM_KEYDOWN, VK_RETURN);
        PostMessageA(GetFocus(), WM_KEYUP, VK_RETURN, test::kKeyUpParam);
        ASSERT_TRUE(test::servePosted(window_.get()));
        EXPECT_EQ(GetFocus(), control(name)) << "Enter moved the focus from " << name;
    }
    // Enter started no command: no click, no message box recorded and no row added to the list.
    EXPECT_EQ(counter.clicks, 0);
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0), 0);
    // The counter does see a click.
    SendMessageA(control("按钮1"), BM_CLICK, 0, 0);
    // Without this check, the zero above could come from a counter that sees nothing.
    EXPECT_EQ(counter.clicks, 1);
}

TEST_F(MainWindowTest, TabAndShiftTabVisitEveryControlThatTakesTheFocusInLayoutOrder) {
    ASSERT_NO_FATAL_FAILURE(show());
    // Six characters, so the selection checked at the end must span 0 to 6.
    SetWindowTextA(control("编辑框_密码"), "secret");
    const char* const order[] = {"超级列表框1", "编辑框_用户名", "编辑框_密码", "编辑框_域名",
                                 "编辑框_IP",   "按钮1",         "按钮2"};
    // Must equal the length of order, because the modulo below uses it to wrap.
    constexpr int kStops = 7;
    ASSERT_NO_FATAL_FAILURE(giveFocus(order[0]));
    for (int step = 1; step <= kStops; ++step) {
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        // step % kStops wraps to the start. Step 1 expects order[1], and step 7 gives 7 % 7 = 0,
        // which is the list again.
        EXPECT_EQ(GetFocus(), control(order[step % kStops])) << "Tab " << step;
    }
    // Both VK_SHIFT and VK_LSHIFT are marked held for the whole Shift+Tab pass.
    setKeysHeld({VK_SHIFT, VK_LSHIFT});
    for (int step = 1; step <= kStops; ++step) {
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        // (kStops - step) % kStops walks backwards from the list. Step 1 gives 6, the last button,
        // and step 7 gives 0, the list again.
        EXPECT_EQ(GetFocus(), control(order[(kStops - step) % kStops])) << "Shift+Tab " << step;
    }
    // Releases every held key, so the next Tab is a plain Tab.
    setKeysHeld({});
    // Reached by Tab, a box has its text selected, as in a dialog; no tab character is typed.
    ASSERT_NO_FATAL_FAILURE(giveFocus("编辑框_用户名"));
    postKey(WM_KEYDOWN, VK_TAB);
    ASSERT_TRUE(test::servePosted(window_.get()));
    // Start is set above end before the call, so if EM_GETSEL wrote nothing the checks for 0 and 6
    // fail.
    DWORD start = 1;
    DWORD end = 0;
    SendMessageA(control("编辑框_密码"), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 6u);
    // The box that Tab left keeps its empty text, so no tab character was typed into it.
    EXPECT_EQ(windowText(control("编辑框_用户名")), "");
    EXPECT_EQ(windowText(control("编辑框_密码")), "secret");
}

// Every control that takes the focus, in the order in which Tab visits them.
const char* const kTabOrder[] = {"超级列表框1", "编辑框_用户名", "编辑框_密码", "编辑框_域名",
                                 "编辑框_IP",   "按钮1",         "按钮2"};

// Checked both with no row chosen and with row 1 selected and focused. The focus starts on the
// list each time.
TEST_F(MainWindowTest, TabAndShiftTabLeaveTheListThatHasRows) {
    addRows({{"甲", "1", "a.example.org", "", ""}, {"乙", "2", "b.example.org", "", ""}});
    ASSERT_NO_FATAL_FAILURE(show());
    // As the list stands before it was ever clicked, and with a row selected and focused.
    for (bool rowChosen : {false, true}) {
        if (rowChosen) {
            LVITEMA item{};
            // LVM_SETITEMSTATE changes only the bits named in stateMask. A wParam of 1 picks the
            // second row.
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(list(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
        }
        ASSERT_NO_FATAL_FAILURE(giveFocus("超级列表框1"));
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        EXPECT_EQ(GetFocus(), control("编辑框_用户名")) << "Tab, row chosen " << rowChosen;
        // The focus is given back to the list because the Tab above moved it away.
        ASSERT_NO_FATAL_FAILURE(giveFocus("超级列表框1"));
        setKeysHeld({VK_SHIFT, VK_LSHIFT});
        postKey(WM_KEYDOWN, VK_TAB);
        ASSERT_TRUE(test::servePosted(window_.get()));
        // Shift is released as soon as the key is served, so the next pass starts with a plain
        // Tab.
        setKeysHeld({});
        EXPECT_EQ(GetFocus(), control("按钮2")) << "Shift+Tab, row chosen " << rowChosen;
    }
}

// The screen's pixels in an area (screen coordinates), row by row, as 0x00RRGGBB.
std::vector<DWORD> captureScreen(const RECT& area) {
    // The area must have positive width and height. Width times height sets the length of the
    // result.
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so pixel (x, y) sits at index y * width + x.
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    // 32 bits with BI_RGB puts each pixel in one DWORD with blue in the low byte, which gives
    // 0x00RRGGBB.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    // If the DIB section cannot be made, the result is empty, which callers can check.
    if (bitmap != nullptr) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // GDI may still be writing to the DIB. Flushing before reading the bits through the
        // pointer makes the copy complete.
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        pixels.assign(first, first + static_cast<std::size_t>(width) * height);
        // The old bitmap goes back into the DC before the DIB section is deleted, because a bitmap
        // still selected into a DC is not freed.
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
    // Both captures cover whole, so its width is their row stride.
    const int width = whole.right - whole.left;
    int count = 0;
    // The area is in screen coordinates and is clipped to whole, so parts outside the captures are
    // skipped rather than read out of range.
    for (int y = std::max(area.top, whole.top); y < std::min(area.bottom, whole.bottom); ++y) {
        for (int x = std::max(area.left, whole.left); x < std::min(area.right, whole.right); ++x) {
            // For whole at (100, 50) with width 643, screen pixel (110, 52) is at index (52 - 50)
            // * 643 + (110 - 100) = 1296.
            const std::size_t at =
                static_cast<std::size_t>(y - whole.top) * width + (x - whole.left);
            const DWORD a = before.at(at);
            const DWORD b = after.at(at);
            int step = 0;
            // Sums the absolute change of the blue, green and red bytes, which gives a value from
            // 0 to 765.
            for (int shift : {0, 8, 16}) {
                step += std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF));
            }
            // Only a step of 192 or more counts. 0x0088FF to 0xFFFFFF is 255 + 119 + 0 = 374 and
            // counts; 0x0088FF to 0x0090FF is 8 and does not.
            count += step >= 192 ? 1 : 0;
        }
    }
    return count;
}

// The bool parameter chooses whether the list has rows.
class FocusCueTest : public MainWindowFixture, public testing::WithParamInterface<bool> {};

TEST_P(FocusCueTest, TheKeyboardFocusShowsClearlyOnEveryControl) {
    if (GetParam()) {
        addRows({{"甲", "1", "a.example.org", "", ""}, {"乙", "2", "b.example.org", "", ""}});
    }
    ASSERT_NO_FATAL_FAILURE(show());
    // Starting on the last button makes the loop's first Tab land on the list, the first name in
    // kTabOrder.
    ASSERT_NO_FATAL_FAILURE(giveFocus("按钮2"));
    ASSERT_TRUE(test::servePosted(window_.get()));
    // What waits to be painted is painted before each capture.
    const auto paintNow = [this] {
        // Paints at once whatever is invalid in the main window and its children, so each capture
        // shows the state after the focus moved.
        RedrawWindow(main_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    paintNow();
    RECT whole{};
    // The same screen rectangle is captured every time, so the indexes of any two captures match.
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
        // For a 100 x 20 control this is 2 * (100 + 20) = 240 pixels, which the changes must
        // reach.
        const int perimeter = 2 * ((area.right - area.left) + (area.bottom - area.top));
        // Four pixels on each side let a cue drawn just outside the control count.
        InflateRect(&area, 4, 4);
        // At least a line all around the control; a caret alone is far less.
        EXPECT_GE(clearChanges(before, after, whole, area), perimeter) << name;
        // The next Tab is compared against this capture, so each step counts only its own changes.
        before = after;
    }
}

INSTANTIATE_TEST_SUITE_P(List, FocusCueTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Names the two instances by whether the list has rows.
                             return info.param ? std::string("ListWithRows")
                                               : std::string("EmptyList");
                         });

TEST_F(MainWindowTest, ListScrollBarsKeepTheSystemColours) {
    std::vector<Cells> rows;
    // Forty rows, meant to overflow the list so that a vertical scroll bar is drawn.
    for (int i = 0; i < 40; ++i) {
        rows.push_back({"user" + std::to_string(i), "pw", "a.example.org", "", ""});
    }
    addRows(rows);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(test::servePosted(window_.get()));
    RECT bar{};
    GetWindowRect(list(), &bar);
    // Keeps only a strip at the list's right edge, as wide as a vertical scroll bar plus two
    // pixels.
    bar.left = bar.right - 2 - GetSystemMetrics(SM_CXVSCROLL);
    const std::vector<DWORD> pixels = captureScreen(bar);
    ASSERT_FALSE(pixels.empty());
    const COLORREF system = GetSysColor(COLOR_BTNFACE);
    // A COLORREF holds 0x00BBGGRR, so the bytes are rearranged to match the capture. RGB(0x10,
    // 0x20, 0x30) is 0x302010 and becomes 0x102030.
    const DWORD faceColour = (static_cast<DWORD>(GetRValue(system)) << 16) |
                             (static_cast<DWORD>(GetGValue(system)) << 8) | GetBValue(system);
    int yellow = 0;
    int face = 0;
    for (DWORD pixel : pixels) {
        // 0xFFFF00 here is yellow, the list's text colour. The mask drops the unused top byte.
        yellow += (pixel & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
        face += (pixel & 0xFFFFFF) == faceColour ? 1 : 0;
    }
    EXPECT_EQ(yellow, 0);
    EXPECT_GT(face, 0) << "no scroll bar drawn in the system's colours";
}

}  // namespace
}  // namespace quorvel::test
