// The Win32 main window's looks: caption, frame, size and place, icon, font, colours as asked for
// and as drawn, and the list's columns.
#include <cstring>
#include <string>
#include <vector>

#include "ui/windows/dpi_layout_checks.h"
#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// Reads the colour of a logical brush with GetObjectA. If that call fails, the zeroed LOGBRUSH
// gives 0.
COLORREF brushColour(HBRUSH brush) {
    LOGBRUSH logical{};
    GetObjectA(brush, sizeof logical, &logical);
    return logical.lbColor;
}

TEST_F(MainWindowTest, CaptionNamesTheProgramWithACredit) {
    const std::string caption = windowText(main_);
    // The caption must start with the name and version and then carry more text. The second check
    // fails when only the prefix is present.
    EXPECT_TRUE(caption.starts_with("Quorvel V1.0 ")) << caption;
    EXPECT_GT(caption.size(), std::strlen("Quorvel V1.0 ")) << "no credit after the version";
}

TEST_F(MainWindowTest, IsAFixedSizeWindowWithMinimiseButCannotBeMaximisedOrResized) {
    const LONG_PTR style = styleOf(main_);
    // WS_CAPTION is two bits, border and dialog frame, so the whole mask is compared rather than
    // testing for any one bit.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_CHILD);
    EXPECT_EQ(GetMenu(main_), nullptr) << "no menu bar";
    // Checked before show(), while the window is still as it was created.
    EXPECT_FALSE(IsWindowVisible(main_)) << "created invisible";
    ASSERT_NO_FATAL_FAILURE(show());
    // The border is no sizing border: no edge of the frame offers to resize.
    RECT frame{};
    GetWindowRect(main_, &frame);
    // The points are the left and right edges at mid height, the bottom edge at mid width and the
    // bottom-right corner. Right and bottom are exclusive, hence the minus one.
    const POINT edges[] = {{frame.left, (frame.top + frame.bottom) / 2},
                           {frame.right - 1, (frame.top + frame.bottom) / 2},
                           {(frame.left + frame.right) / 2, frame.bottom - 1},
                           {frame.right - 1, frame.bottom - 1}};
    for (const POINT& edge : edges) {
        // WM_NCHITTEST takes screen coordinates, which is what GetWindowRect gave.
        const LRESULT hit = SendMessageA(main_, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y));
        // HTSIZEFIRST to HTSIZELAST is the range of the sizing-border codes. Any other code offers
        // no resize.
        EXPECT_TRUE(hit < HTSIZEFIRST || hit > HTSIZELAST) << "hit " << hit;
    }
    // Minimised and restored, it comes back as it was.
    ShowWindow(main_, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(main_));
    ShowWindow(main_, SW_RESTORE);
    EXPECT_FALSE(IsIconic(main_));
    RECT restored{};
    GetWindowRect(main_, &restored);
    // Compared with the rectangle taken before minimising.
    EXPECT_TRUE(EqualRect(&restored, &frame));
}

// Whatever the screen, the outer rectangle is 643 x 418 and centred; the client area is what the
// frame of such a window leaves.
TEST_F(MainWindowTest, OuterSizeIsExactAndCentredAndTheClientAreaIsWhatTheFrameLeaves) {
    // Checked both while hidden and after show(), so showing the window must not move or resize
    // it.
    for (bool shown : {false, true}) {
        if (shown) {
            ASSERT_NO_FATAL_FAILURE(show());
        }
        RECT outer{};
        GetWindowRect(main_, &outer);
        EXPECT_EQ(outer.right - outer.left, 643);
        EXPECT_EQ(outer.bottom - outer.top, 418);
        // Uses integer division. On a 1920 x 1080 screen the window starts at (1920 - 643) / 2 =
        // 638 and (1080 - 418) / 2 = 331.
        EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 643) / 2);
        EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 418) / 2);
        RECT frame{0, 0, 0, 0};
        // Adjusting an empty rectangle for the window's styles yields just the frame: left and top
        // become negative, right and bottom positive. So right minus left is the total frame
        // width. FALSE is passed because there is no menu.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(styleOf(main_)), FALSE,
                           static_cast<DWORD>(extendedStyleOf(main_)));
        RECT client{};
        GetClientRect(main_, &client);
        // The client area is the outer size less that frame. A frame 16 pixels wide in all would
        // leave 627.
        EXPECT_EQ(client.right, 643 - (frame.right - frame.left)) << "shown " << shown;
        EXPECT_EQ(client.bottom, 418 - (frame.bottom - frame.top)) << "shown " << shown;
    }
}

// Returns 0 by 0 for a null icon or when GetIconInfo fails.
SIZE iconSize(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return {0, 0};
    }
    BITMAP bitmap{};
    // Reads the colour bitmap, or the mask when the icon has no colour bitmap.
    GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    // GetIconInfo hands out bitmaps that the caller must delete.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return {bitmap.bmWidth, bitmap.bmHeight};
}

// The test program carries the program's icon resource, as quorvel.exe does.
TEST_F(MainWindowTest, IconHasTheLargeAndTheSmallSize) {
    // GCLP_HICON gives the class's large icon, and GCLP_HICONSM below gives the small one.
    const SIZE large = iconSize(reinterpret_cast<HICON>(GetClassLongPtrA(main_, GCLP_HICON)));
    EXPECT_EQ(large.cx, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(large.cy, GetSystemMetrics(SM_CYICON));
    const SIZE small = iconSize(reinterpret_cast<HICON>(GetClassLongPtrA(main_, GCLP_HICONSM)));
    EXPECT_EQ(small.cx, GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(small.cy, GetSystemMetrics(SM_CYSMICON));
    // The two sizes must differ, so the small icon has a size of its own.
    EXPECT_NE(large.cx, small.cx);
}

// As Windows 10 and 11 programs do: the system's message font (Segoe UI, or Microsoft YaHei UI on
// Chinese Windows), made for the window's DPI.
TEST_F(MainWindowTest, WindowAndEveryControlUseTheMessageFontMadeForTheWindowsDpi) {
    // The font check is done by expectFontForDpi against the DPI that window_ reports.
    expectFontForDpi(main_, window_->dpi());
}

// The colours as each control asks its parent for them.
TEST_F(MainWindowTest, LabelsAndGroupAreYellowOnTheWindowsBlueAndEntryBoxesBlackOnWhite) {
    // The class background brush is the window's blue, 0x0088FF.
    EXPECT_EQ(brushColour(reinterpret_cast<HBRUSH>(GetClassLongPtrA(main_, GCLP_HBRBACKGROUND))),
              RGB(0x00, 0x88, 0xFF));
    // A DC of the main window is passed with each WM_CTLCOLOR message, so the text colour and
    // background mode the handler sets can be read back.
    const HDC dc = GetDC(main_);
    for (const char* name : {"标签1", "标签2", "标签3", "标签4", "分组框1"}) {
        const HWND widget = control(name);
        // Reset before each control to a colour no handler uses. A handler that leaves the text
        // colour alone then fails here instead of passing on the previous control's setting.
        SetTextColor(dc, RGB(1, 2, 3));
        // Sent to the control's own parent, which may be the group box rather than the main
        // window.
        const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(GetParent(widget), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(widget)));
        EXPECT_EQ(brushColour(brush), RGB(0x00, 0x88, 0xFF)) << name;
        EXPECT_EQ(GetTextColor(dc), RGB(0xFF, 0xFF, 0x00)) << name;
        // TRANSPARENT lets the text lie on the window's blue with no box of its own.
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << name << ": no box of its own around the text";
    }
    for (const char* name : {"编辑框_用户名", "编辑框_密码", "编辑框_域名", "编辑框_IP"}) {
        const HWND widget = control(name);
        SetTextColor(dc, RGB(1, 2, 3));
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(widget), WM_CTLCOLOREDIT,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(widget)));
        // Entry boxes get the system window colours. The two checks after the loop require those
        // to be white and black.
        EXPECT_EQ(brushColour(brush), GetSysColor(COLOR_WINDOW)) << name;
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT)) << name;
    }
    ReleaseDC(main_, dc);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    // The list draws yellow text on blue, both behind the text and in its empty area.
    EXPECT_EQ(SendMessageA(list(), LVM_GETTEXTCOLOR, 0, 0), RGB(0xFF, 0xFF, 0x00));
    EXPECT_EQ(SendMessageA(list(), LVM_GETTEXTBKCOLOR, 0, 0), RGB(0x00, 0x00, 0xFF));
    EXPECT_EQ(SendMessageA(list(), LVM_GETBKCOLOR, 0, 0), RGB(0x00, 0x00, 0xFF));
}

// Scans every pixel of the area with GetPixel and stops at the first match. An empty area or no
// match gives false.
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
    // One row, so the list's first cell has glyphs to look for.
    addRows({{"IIIIHHHH", "", "", "", ""}});
    ASSERT_NO_FATAL_FAILURE(show());
    // Invalidates, erases and repaints the window and all its children at once, so the screen
    // shows the finished drawing.
    RedrawWindow(main_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(test::servePosted(window_.get()));
    // Reading from the screen DC needs screen coordinates, which screenPoint gives from a window's
    // client coordinates.
    const HDC dc = GetDC(nullptr);  // the screen
    const auto screenPoint = [](HWND window, int x, int y) {
        POINT point{x, y};
        ClientToScreen(window, &point);
        return point;
    };
    // The points are chosen in client coordinates where only background should show: in the main
    // window, beside the group box, inside the group box and at the label's corner.
    const POINT background = screenPoint(main_, 3, 380);
    EXPECT_EQ(GetPixel(dc, background.x, background.y), RGB(0x00, 0x88, 0xFF)) << "window";
    const POINT belowGroup = screenPoint(main_, 570, 226);
    EXPECT_EQ(GetPixel(dc, belowGroup.x, belowGroup.y), RGB(0x00, 0x88, 0xFF)) << "by the group";
    const POINT insideGroup = screenPoint(control("分组框1"), 110, 100);
    EXPECT_EQ(GetPixel(dc, insideGroup.x, insideGroup.y), RGB(0x00, 0x88, 0xFF)) << "group";
    const HWND label = control("标签4");
    const POINT labelCorner = screenPoint(label, 0, 0);
    EXPECT_EQ(GetPixel(dc, labelCorner.x, labelCorner.y), RGB(0x00, 0x88, 0xFF)) << "label";
    RECT labelArea{};
    GetWindowRect(label, &labelArea);
    EXPECT_TRUE(containsColour(dc, labelArea, RGB(0xFF, 0xFF, 0x00))) << "label text";
    const POINT listInside = screenPoint(list(), 250, 300);
    EXPECT_EQ(GetPixel(dc, listInside.x, listInside.y), RGB(0x00, 0x00, 0xFF)) << "list";
    RECT cell{};
    // LVM_GETITEMRECT reads from left which part of the row to measure. LVIR_LABEL asks for the
    // text part of row 0's first cell.
    cell.left = LVIR_LABEL;
    SendMessageA(list(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    // A RECT is two POINTs, so mapping two points converts both corners to the screen.
    MapWindowPoints(list(), HWND_DESKTOP, reinterpret_cast<POINT*>(&cell), 2);
    EXPECT_TRUE(containsColour(dc, cell, RGB(0xFF, 0xFF, 0x00))) << "list text";
    // Both colours must appear inside the cell: yellow glyphs on the blue text background.
    EXPECT_TRUE(containsColour(dc, cell, RGB(0x00, 0x00, 0xFF))) << "list text background";
    const HWND box = control("编辑框_IP");
    const POINT boxInside = screenPoint(box, 80, 10);
    // The inside of the IP box must be white.
    EXPECT_EQ(GetPixel(dc, boxInside.x, boxInside.y), RGB(0xFF, 0xFF, 0xFF)) << "entry box";
    ReleaseDC(nullptr, dc);
}

TEST_F(MainWindowTest, ListHasFiveLeftAlignedColumnsAndAHeaderThatDoesNotSort) {
    const char* const titles[] = {"用户名", "密码", "域名", "IP", "更新状态"};
    const int widths[] = {100, 100, 100, 90, 90};
    for (int index = 0; index < 5; ++index) {
        char title[64] = {};
        LVCOLUMNA column{};
        // Asks for format, width, title and image. The title goes into the 64-byte buffer.
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE;
        column.pszText = title;
        column.cchTextMax = sizeof title;
        ASSERT_TRUE(SendMessageA(list(), LVM_GETCOLUMNA, static_cast<WPARAM>(index),
                                 reinterpret_cast<LPARAM>(&column)))
            << index;
        EXPECT_STREQ(title, titles[index]);
        // The status column is as wide as its texts need (expectStatusTextsFit), never narrower.
        if (index == Status) {
            EXPECT_GE(column.cx, widths[index]);
        } else {
            EXPECT_EQ(column.cx, widths[index]) << index;
        }
        // LVCFMT_JUSTIFYMASK isolates the alignment bits, which must say left.
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT) << index;
        EXPECT_FALSE(column.fmt & (LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT)) << index;
    }
    LVCOLUMNA sixth{};
    sixth.mask = LVCF_WIDTH;
    // Asking for a sixth column, index 5, must fail, so there are exactly five.
    EXPECT_FALSE(SendMessageA(list(), LVM_GETCOLUMNA, 5, reinterpret_cast<LPARAM>(&sixth)));
    EXPECT_EQ(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0), 0) << "the list starts empty";
    const HWND header = reinterpret_cast<HWND>(SendMessageA(list(), LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    ASSERT_NO_FATAL_FAILURE(show());
    // The header must be shown along with the window.
    EXPECT_TRUE(IsWindowVisible(header));

    // A click on a column title does not reorder the rows.
    addRows({{"b", "", "", "", ""}, {"a", "", "", "", ""}, {"c", "", "", "", ""}});
    RECT title{};
    // Gets header item 0's rectangle in the header's client coordinates, which the mouse messages
    // use too.
    SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title));
    // The click point is ten pixels in from the title's left edge, at its vertical middle.
    const LPARAM at = MAKELPARAM(title.left + 10, (title.top + title.bottom) / 2);
    // Press and release are only posted, so they reach the header when servePosted runs the queue.
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(header, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(test::servePosted(window_.get()));
    // The rows keep the order they were added in.
    EXPECT_EQ(test::listCell(list(), 0, UserName), "b");
    EXPECT_EQ(test::listCell(list(), 1, UserName), "a");
    EXPECT_EQ(test::listCell(list(), 2, UserName), "c");
}

}  // namespace
}  // namespace quorvel::test
