// The Win32 main window when its DPI changes (per-monitor awareness, Windows 10 1703 and later):
// the window takes the size and place that Windows suggests, and its controls, columns, font and
// focus ring are laid out again from the layout table for the new DPI.
#include <utility>

#include "ui/windows/dpi_scaling.h"
#include "ui/windows/main_window.h"

namespace quorvel {

LRESULT MainWindow::handleDpiMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kGetDpiScaledSizeMessage) {
        // The layout's own size at the new DPI, rather than Windows' linear scaling of the frame,
        // which would leave the client area a few pixels off the table.
        auto* size = reinterpret_cast<SIZE*>(lParam);
        size->cx = windowOuterWidthAtDpi(static_cast<int>(wParam));
        size->cy = windowOuterHeightAtDpi(static_cast<int>(wParam));
        return TRUE;
    }
    applyDpi(HIWORD(wParam));
    const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

void MainWindow::applyDpi(int dpi) {
    HFONT font = dpi > 0 ? createControlFont(dpi) : nullptr;
    if (font == nullptr) {
        return;  // the controls keep the font and places they have
    }
    dpi_ = dpi;
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        placeControl(controls_[i], kControls[i], dpi_, font);
    }
    setColumnWidths(control(ControlId::AccountList), dpi_);
    std::swap(font_, font);
    DeleteObject(font);  // no control uses the old font any more
    focusRing_.setDpi(dpi_);
    InvalidateRect(window_, nullptr, TRUE);
}

}  // namespace quorvel
