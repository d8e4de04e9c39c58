// The Win32 main window at other DPIs: laid out at its creation for the window's DPI, and again
// when Windows tells it that its DPI changed (WM_DPICHANGED), as when it moves to a monitor of
// another scale: controls, columns, font, captions, the window's size and the focus ring.
#include <string>

#include "ui/windows/dpi_layout_checks.h"
#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

int systemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

TEST_F(MainWindowTest, IsLaidOutAtItsCreationForTheWindowsDpi) {
    // Wine: every window is at the system's DPI, which LogPixels sets.
    EXPECT_EQ(window_->dpi(), systemDpi());
    ASSERT_NO_FATAL_FAILURE(show());
    expectLaidOutForDpi(main_, window_->dpi());
    expectFontForDpi(main_, window_->dpi());
    expectCaptionsFit(main_, window_->dpi());
    expectColumnTitlesFit(main_);
    expectStatusTextsFit(main_, window_->dpi());
}

// The rectangle that Windows suggests with WM_DPICHANGED: the size that the window asked for with
// WM_GETDPISCALEDSIZE, at a place of Windows' choosing.
RECT suggestedRect(HWND main, int dpi) {
    SIZE size{};
    EXPECT_TRUE(SendMessageW(main, 0x02E4 /* WM_GETDPISCALEDSIZE */, static_cast<WPARAM>(dpi),
                             reinterpret_cast<LPARAM>(&size)));
    return {7, 5, 7 + size.cx, 5 + size.cy};
}

class DpiChangeTest : public MainWindowFixture, public testing::WithParamInterface<int> {};

TEST_P(DpiChangeTest, LaysOutEveryControlAgainAndTakesTheSuggestedRectangle) {
    const int dpi = GetParam();
    addRows({{"user", "secret", "home.example.net", "", ""}});
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(giveFocus("编辑框_用户名"));
    // To the DPI, then on to another and back, as a window dragged across three monitors.
    for (const int step : {dpi, 120, dpi}) {
        SCOPED_TRACE("at " + std::to_string(step));
        const RECT suggested = suggestedRect(main_, step);
        EXPECT_EQ(suggested.right - suggested.left, windowOuterWidthAtDpi(step));
        EXPECT_EQ(suggested.bottom - suggested.top, windowOuterHeightAtDpi(step));
        EXPECT_EQ(SendMessageW(main_, WM_DPICHANGED, MAKEWPARAM(step, step),
                               reinterpret_cast<LPARAM>(&suggested)),
                  0);
        ASSERT_TRUE(servePosted(window_.get()));
        EXPECT_EQ(window_->dpi(), step);
        RECT outer{};
        GetWindowRect(main_, &outer);
        EXPECT_TRUE(EqualRect(&outer, &suggested));
        expectLaidOutForDpi(main_, step);
        expectFontForDpi(main_, step);
        expectCaptionsFit(main_, step);
        expectColumnTitlesFit(main_);
        expectStatusTextsFit(main_, step);
        // The focus ring moved with its box and grew with the DPI.
        const HWND box = control("编辑框_用户名");
        const HWND ring = FindWindowExA(GetParent(box), nullptr, "QuorvelFocusRing", nullptr);
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(IsWindowVisible(ring));
        RECT around = rectInParent(box);
        InflateRect(&around, scaledToDpi(2, step), scaledToDpi(2, step));
        const RECT drawn = rectInParent(ring);
        EXPECT_TRUE(EqualRect(&drawn, &around));
        // The rows are still there, in the list's new font.
        EXPECT_EQ(listCell(list(), 0, UserName), "user");
    }
}

// 150 % and 200 %, and 100 % after 125 %. Larger scales need a larger screen than the tests' own:
// Windows keeps a window within what its screen can track.
INSTANTIATE_TEST_SUITE_P(Scales, DpiChangeTest, testing::Values(96, 144, 192),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Dpi" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace quorvel::test
