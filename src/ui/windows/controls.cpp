// The control factory of the Win32 main window: one CreateWindowExW per row of the layout table,
// with the class, styles, font and settings of its kind. Wide controls, so that an entry box keeps
// every character pasted into it and the list shows every character of GB18030.
#include "ui/windows/controls.h"

#include <commctrl.h>

#include <cstring>
#include <string>

#include "accounts/account_row.h"
#include "platform/windows/wide_text.h"
#include "ui/windows/dpi_scaling.h"

namespace quorvel {

namespace {

struct ControlClass {
    const wchar_t* windowClass;
    DWORD style;
    DWORD extendedStyle;
};

ControlClass classOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::ReportList:
            // No LVS_SHOWSELALWAYS: the selection is drawn only while the list has the focus.
            // LVS_OWNERDATA: the rows' bytes stay with the program, the list asks for what it
            // shows.
            return {WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA,
                    WS_EX_CLIENTEDGE};
        case ControlKind::GroupBox:
            // WS_EX_CONTROLPARENT: Tab reaches the controls inside the group.
            return {WC_BUTTONW, BS_GROUPBOX, WS_EX_CONTROLPARENT};
        case ControlKind::Label:
            // With SS_CENTERIMAGE a text label is one line, centred vertically.
            return {WC_STATICW, SS_LEFT | SS_CENTERIMAGE, 0};
        case ControlKind::EntryBox:
            return {WC_EDITW, WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::PushButton:
            break;
    }
    return {WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0};
}

void setUpAccountList(HWND list, int dpi) {
    // The info tip shows a row's whole status on hover.
    constexpr DWORD kListStyle = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP;
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, kListStyle, kListStyle);
    SendMessageA(list, LVM_SETTEXTCOLOR, 0, colourRef(kListText));
    SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, colourRef(kListBackground));
    SendMessageA(list, LVM_SETBKCOLOR, 0, colourRef(kListBackground));
    for (int index = 0; index < kAccountColumnCount; ++index) {
        const ColumnDefinition& definition = kAccountColumns[static_cast<std::size_t>(index)];
        std::wstring title = wideFromText(definition.title);
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = scaledToDpi(definition.width, dpi);
        column.pszText = title.data();
        column.iSubItem = index;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&column));
    }
    // The status column's width follows from its texts in the font that the list now has.
    setColumnWidths(list, dpi);
}

}  // namespace

std::size_t controlIndex(ControlId id) {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].id == id) {
            return i;
        }
    }
    return 0;
}

int controlIdOf(ControlId id) {
    return kFirstControlId + static_cast<int>(controlIndex(id));
}

HWND findControl(HWND mainWindow, const char* name) {
    for (const ControlDefinition& definition : kControls) {
        if (std::strcmp(definition.name, name) != 0) {
            continue;
        }
        const HWND parent = definition.inGroup
                                ? GetDlgItem(mainWindow, controlIdOf(ControlId::EntryGroup))
                                : mainWindow;
        return parent == nullptr ? nullptr : GetDlgItem(parent, controlIdOf(definition.id));
    }
    return nullptr;
}

COLORREF colourRef(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

HWND createControl(const ControlDefinition& definition, HWND parent, HFONT font, int dpi) {
    const ControlClass kind = classOf(definition.kind);
    const Rect rect = scaledToDpi(definition.rect, dpi);
    const std::wstring text = wideFromText(definition.text);
    const HWND control = CreateWindowExW(
        kind.extendedStyle, kind.windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | kind.style,
        rect.left, rect.top, rect.width, rect.height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlIdOf(definition.id))),
        GetModuleHandleW(nullptr), nullptr);
    if (control == nullptr) {
        return nullptr;
    }
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (definition.kind == ControlKind::ReportList) {
        setUpAccountList(control, dpi);
    } else if (definition.id == ControlId::IpBox) {
        SendMessageA(control, EM_LIMITTEXT, kIpBoxMaxLength, 0);
    }
    return control;
}

}  // namespace quorvel
