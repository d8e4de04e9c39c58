// The main window's child controls on Win32, made with CreateWindowExA from the layout table, and
// found again by their names.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "ui/window_layout.h"

namespace quorvel {

// The first control's id; each control's id is its place in the layout table counted from here.
inline constexpr int kFirstControlId = 1001;

// The control's place in the layout table.
std::size_t controlIndex(ControlId id);
// A control's id: its place in the layout table, counted from kFirstControlId.
int controlIdOf(ControlId id);
// The control of the main window that bears the name in the layout table; null for an unknown
// name or a window without it.
HWND findControl(HWND mainWindow, const char* name);

// A colour of the layout table (0xRRGGBB) as GDI takes it.
COLORREF colourRef(std::uint32_t rgb);

// Creates the control of the table as a child of `parent`, visible, at its rectangle for the DPI,
// in the font, with the looks the table gives its kind; null when it cannot be created.
HWND createControl(const ControlDefinition& definition, HWND parent, HFONT font, int dpi);

}  // namespace quorvel
