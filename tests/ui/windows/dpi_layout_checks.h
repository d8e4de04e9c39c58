// Checks of the main window laid out for a DPI, shared by the tests that change the window's DPI
// and the tests that run the window at another system DPI: each control's rectangle and the list's
// columns against the layout table's figures scaled to the DPI, the font made for the DPI, and
// each caption's measured extent against its control.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "accounts/account_row.h"
#include "platform/windows/wide_text.h"
#include "ui/status_column.h"
#include "ui/window_layout.h"
#include "ui/windows/controls.h"
#include "ui/windows/dpi_scaling.h"

namespace quorvel::test {

// The window's rectangle in its parent's client area (the screen's for a top-level window).
inline RECT rectInParent(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const HWND parent = GetParent(window);
    if (parent != nullptr) {
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

inline std::wstring wideWindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Every control at its rectangle for the DPI, the window at its outer size, the list's columns at
// their widths: what any process can read of another's window.
inline void expectLaidOutForDpi(HWND main, int dpi) {
    for (const ControlDefinition& definition : kControls) {
        SCOPED_TRACE(std::string(definition.name) + " at " + std::to_string(dpi));
        const HWND control = findControl(main, definition.name);
        ASSERT_NE(control, nullptr);
        const Rect expected = controlRectAtDpi(definition.id, dpi);
        const RECT actual = rectInParent(control);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right - actual.left, expected.width);
        EXPECT_EQ(actual.bottom - actual.top, expected.height);
    }
    RECT outer{};
    GetWindowRect(main, &outer);
    EXPECT_EQ(outer.right - outer.left, windowOuterWidthAtDpi(dpi)) << dpi;
    EXPECT_EQ(outer.bottom - outer.top, windowOuterHeightAtDpi(dpi)) << dpi;
    const HWND list = findControl(main, "超级列表框1");
    for (int column = 0; column < kAccountColumnCount; ++column) {
        const LRESULT width =
            SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0);
        const int tableWidth =
            scaledToDpi(kAccountColumns[static_cast<std::size_t>(column)].width, dpi);
        // The status column may be wider: its texts set its width (expectStatusTextsFit).
        if (column == AccountColumn::Status) {
            EXPECT_GE(width, tableWidth) << "column " << column << " at " << dpi;
        } else {
            EXPECT_EQ(width, tableWidth) << "column " << column << " at " << dpi;
        }
    }
}

// The text's extent in the font, as the control's device context measures it.
inline SIZE textExtent(HWND control, HFONT font, const std::wstring& text) {
    const HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size;
}

// A push button draws its text inside its 3-D edge (2 pixels at 96 DPI on each side).
constexpr int kButtonEdge = 2;

// Each label's and button's caption, measured in the font (the control's own when none is given),
// fits inside the control at the DPI.
inline void expectCaptionsFit(HWND main, int dpi, HFONT font = nullptr) {
    for (const ControlDefinition& definition : kControls) {
        if (definition.kind != ControlKind::Label && definition.kind != ControlKind::PushButton) {
            continue;
        }
        SCOPED_TRACE(std::string(definition.name) + " at " + std::to_string(dpi));
        const HWND control = findControl(main, definition.name);
        ASSERT_NE(control, nullptr);
        const HFONT measured =
            font != nullptr ? font
                            : reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        ASSERT_NE(measured, nullptr);
        const std::wstring caption = wideWindowText(control);
        ASSERT_FALSE(caption.empty());
        const SIZE extent = textExtent(control, measured, caption);
        RECT client{};
        GetClientRect(control, &client);
        const int edge =
            definition.kind == ControlKind::PushButton ? 2 * scaledToDpi(kButtonEdge, dpi) : 0;
        EXPECT_GT(extent.cx, 0);
        EXPECT_LE(extent.cx, client.right - edge) << "text width " << extent.cx;
        EXPECT_LE(extent.cy, client.bottom - edge) << "text height " << extent.cy;
    }
}

// In the window's own process, where the header answers with its memory: each column's title, in
// the header's font, fits inside its column.
inline void expectColumnTitlesFit(HWND main) {
    const HWND header =
        reinterpret_cast<HWND>(SendMessageW(findControl(main, "超级列表框1"), LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0));
    for (int column = 0; column < kAccountColumnCount; ++column) {
        wchar_t title[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = title;
        item.cchTextMax = static_cast<int>(std::size(title));
        ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column),
                                 reinterpret_cast<LPARAM>(&item)));
        RECT place{};
        SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&place));
        const SIZE extent = textExtent(header, font, title);
        EXPECT_GT(extent.cx, 0) << column;
        EXPECT_LE(extent.cx, place.right - place.left) << "column " << column;
        EXPECT_LE(extent.cy, place.bottom - place.top) << "column " << column;
    }
}

// In the window's own process: each text that the status column can hold, measured in the list's
// font, fits inside the column with the margins the list view leaves around a cell's text; and a
// row's info tip is its whole status.
inline void expectStatusTextsFit(HWND main, int dpi) {
    const HWND list = findControl(main, "超级列表框1");
    ASSERT_NE(list, nullptr);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
    const LRESULT width =
        SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(AccountColumn::Status), 0);
    for (const Text& text : statusColumnTexts()) {
        const SIZE extent = textExtent(list, font, wideFromText(text));
        EXPECT_GT(extent.cx, 0);
        EXPECT_LE(extent.cx + scaledToDpi(kListLabelMargins, dpi), width)
            << "a status text of " << text.size() << " bytes at " << dpi;
    }
}

// The window's font and every control's is one font, the system's message font at the DPI: its
// face, and its height scaled from this process's system DPI.
inline void expectFontForDpi(HWND main, int dpi) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(main, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    for (const ControlDefinition& definition : kControls) {
        EXPECT_EQ(reinterpret_cast<HFONT>(
                      SendMessageW(findControl(main, definition.name), WM_GETFONT, 0, 0)),
                  font)
            << definition.name;
    }
    const HWND header =
        reinterpret_cast<HWND>(SendMessageW(findControl(main, "超级列表框1"), LVM_GETHEADER, 0, 0));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(header, WM_GETFONT, 0, 0)), font);
    LOGFONTW made{};
    ASSERT_EQ(GetObjectW(font, sizeof made, &made), static_cast<int>(sizeof made));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(made.lfHeight, MulDiv(metrics.lfMessageFont.lfHeight, dpi, systemDpi)) << dpi;
    EXPECT_EQ(std::wstring(made.lfFaceName), std::wstring(metrics.lfMessageFont.lfFaceName));
    EXPECT_EQ(made.lfWeight, metrics.lfMessageFont.lfWeight);
}

}  // namespace quorvel::test
