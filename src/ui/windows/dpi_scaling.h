// The main window at the DPI of its monitor: that DPI as Win32 reports it on every Windows from 7
// on, the controls' font made for it, and the controls and list columns placed by the layout
// table's rule (window_layout.h).
#pragma once

#include <windows.h>

#include "ui/window_layout.h"

namespace quorvel {

// Sent by Windows 10 (1607 and later) to a per-monitor window whose DPI changes; older headers
// lack them.
inline constexpr UINT kDpiChangedMessage = 0x02E0;        // WM_DPICHANGED
inline constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE

// The window's DPI: GetDpiForWindow where user32 has it (Windows 10 1607 and later), else the
// DPI of the screen's device context, which Windows 7 and 8 give a system-aware program.
int windowDpi(HWND window);

// A new font for the controls at the DPI: the system's message font, as Windows gives it for that
// DPI (SystemParametersInfoForDpi), else as it gives it for the system's DPI scaled to this one.
// The caller deletes it; null only when no font can be made.
HFONT createControlFont(int dpi);

// Moves the table's control to its rectangle at the DPI and gives it the font.
void placeControl(HWND control, const ControlDefinition& definition, int dpi, HFONT font);

// The room that a list view leaves around a cell's text at 96 DPI: 6 pixels on either side.
inline constexpr int kListLabelMargins = 12;

// The status column's width at the DPI in the list's current font: its table width, or more where
// one of its texts needs more, so that every verdict is read whole.
int statusColumnWidth(HWND list, int dpi);

// The list's column widths of the account columns at the DPI, in the list's current font.
void setColumnWidths(HWND list, int dpi);

// The window's outer rectangle at the DPI, centred on the primary screen but never above or left
// of it, so that the caption stays in reach on a screen smaller than the window.
RECT centredWindowRect(int dpi);

}  // namespace quorvel
