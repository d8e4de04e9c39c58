// The DPI functions that Windows 7 lacks are looked up in user32 at run time, so that one program
// runs on every Windows from 7 on and scales wherever Windows tells it the DPI.
#include "ui/windows/dpi_scaling.h"

#include <commctrl.h>

#include <algorithm>

#include "accounts/account_row.h"
#include "platform/windows/wide_text.h"
#include "ui/status_column.h"

namespace quorvel {

namespace {

using DpiForWindowFunction = UINT(WINAPI*)(HWND);
using ParametersForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

// A function of user32 that this Windows may lack; null when it does.
template <typename Function>
Function user32Function(const char* name) {
    const HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

int screenDpi(HWND window) {
    const HDC dc = GetDC(window);
    const int dpi = dc == nullptr ? 0 : GetDeviceCaps(dc, LOGPIXELSY);
    if (dc != nullptr) {
        ReleaseDC(window, dc);
    }
    return dpi > 0 ? dpi : kLayoutDpi;
}

}  // namespace

int windowDpi(HWND window) {
    static const auto dpiForWindow = user32Function<DpiForWindowFunction>("GetDpiForWindow");
    if (dpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = dpiForWindow(window);
        if (dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    return screenDpi(window);
}

HFONT createControlFont(int dpi) {
    static const auto parametersForDpi =
        user32Function<ParametersForDpiFunction>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (parametersForDpi != nullptr && parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics,
                                                        &metrics, 0, static_cast<UINT>(dpi))) {
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }
    // The metrics are the system DPI's; a height in pixels scales as every other length. Without
    // them, the dialog font that every Windows has stands in.
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) != sizeof font) {
        return nullptr;
    }
    font.lfHeight = MulDiv(font.lfHeight, dpi, screenDpi(nullptr));
    return CreateFontIndirectW(&font);
}

void placeControl(HWND control, const ControlDefinition& definition, int dpi, HFONT font) {
    const Rect rect = scaledToDpi(definition.rect, dpi);
    SetWindowPos(control, nullptr, rect.left, rect.top, rect.width, rect.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int statusColumnWidth(HWND list, int dpi) {
    int width = scaledToDpi(kAccountColumns[AccountColumn::Status].width, dpi);
    for (const Text& text : statusColumnTexts()) {
        const std::wstring wide = wideFromText(text);
        const auto textWidth = static_cast<int>(
            SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
        width = std::max(width, textWidth + scaledToDpi(kListLabelMargins, dpi));
    }
    return width;
}

void setColumnWidths(HWND list, int dpi) {
    for (int index = 0; index < kAccountColumnCount; ++index) {
        const int width =
            index == AccountColumn::Status
                ? statusColumnWidth(list, dpi)
                : scaledToDpi(kAccountColumns[static_cast<std::size_t>(index)].width, dpi);
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(width, 0));
    }
}

RECT centredWindowRect(int dpi) {
    const int width = windowOuterWidthAtDpi(dpi);
    const int height = windowOuterHeightAtDpi(dpi);
    const int left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    const int top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    return {left, top, left + width, top + height};
}

}  // namespace quorvel
