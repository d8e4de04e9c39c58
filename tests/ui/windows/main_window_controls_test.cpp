// The Win32 main window's controls: each one's name, parent, place, class, styles, text and font.
#include <string>

#include "platform/windows/wide_text.h"
#include "support/expected_controls.h"
#include "ui/windows/dpi_layout_checks.h"
#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// One test per entry of kExpectedControls, each checking one control against its expected name,
// place, class, styles and text.
class MainWindowControlTest : public MainWindowFixture,
                              public testing::WithParamInterface<ExpectedControl> {};

TEST_P(MainWindowControlTest, HasItsNameParentRectClassStyleTextAndFont) {
    const ExpectedControl& expected = GetParam();
    const HWND widget = control(expected.name);
    ASSERT_NE(widget, nullptr);
    // Controls marked inGroup are children of the group box "分组框1"; every other control is a
    // direct child of the main window.
    const HWND parent = expected.inGroup ? control("分组框1") : main_;
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(GetParent(widget), parent);
    // Rectangle in the parent's client coordinates, so a control at left 10 with width 80 must
    // have its right edge at 90.
    const RECT rect = rectInParent(widget);
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right, expected.left + expected.width);
    EXPECT_EQ(rect.bottom, expected.top + expected.height);
    EXPECT_EQ(windowText(widget), expected.text);
    const LONG_PTR style = styleOf(widget);
    const LONG_PTR extended = extendedStyleOf(widget);
    // Every control is visible and enabled for the whole run.
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_FALSE(style & WS_DISABLED);
    // The window's own font, made for its DPI (main_window_dpi_test.cpp).
    EXPECT_EQ(SendMessageA(widget, WM_GETFONT, 0, 0), SendMessageA(main_, WM_GETFONT, 0, 0));
    switch (expected.kind) {
        // The view type is a field, not a bit: LVS_TYPEMASK isolates it so LVS_REPORT can be
        // compared for equality.
        case Kind::ReportList: {
            EXPECT_EQ(className(widget), WC_LISTVIEWA);
            EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
            EXPECT_TRUE(style & LVS_SINGLESEL);
            EXPECT_FALSE(style & LVS_SHOWSELALWAYS) << "the selection shows only with the focus";
            EXPECT_FALSE(style & (LVS_SORTASCENDING | LVS_SORTDESCENDING));
            EXPECT_FALSE(style & LVS_EDITLABELS);
            EXPECT_FALSE(style & LVS_NOCOLUMNHEADER);
            // A virtual list: the list view keeps no row texts and asks the window for each cell.
            EXPECT_TRUE(style & LVS_OWNERDATA) << "the rows' bytes stay with the program";
            EXPECT_TRUE(extended & WS_EX_CLIENTEDGE) << "sunken border";
            // List-view extended styles live apart from the window's WS_EX_ styles and are read by
            // message; the equality also rules out any other extended style.
            const LRESULT listStyle = SendMessageA(widget, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
            // The info tip shows a row's whole status.
            EXPECT_EQ(listStyle, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP);
            break;
        }
        case Kind::GroupBox:
            EXPECT_EQ(className(widget), WC_BUTTONA);
            // BS_PUSHBUTTON is the zero value of the type field, so equality also rules out
            // BS_DEFPUSHBUTTON.
            EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
            break;
        case Kind::Label:
            EXPECT_EQ(className(widget), WC_STATICA);
            // SS_LEFT is the zero value of the static's type field, so this rules out every other
            // static type.
            EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT);
            EXPECT_TRUE(style & SS_CENTERIMAGE) << "one line, centred vertically";
            EXPECT_FALSE(style & (WS_BORDER | SS_SUNKEN));
            EXPECT_FALSE(extended & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
            break;
        case Kind::EntryBox:
            EXPECT_EQ(className(widget), WC_EDITA);
            EXPECT_TRUE(style & ES_AUTOHSCROLL);
            EXPECT_TRUE(style & WS_TABSTOP);
            // None of these, so each box is one line, left-aligned, editable, unmasked and keeps
            // its letters' case.
            EXPECT_FALSE(style & (ES_MULTILINE | ES_PASSWORD | ES_UPPERCASE | ES_LOWERCASE |
                                  ES_READONLY | ES_NOHIDESEL | ES_NUMBER | ES_CENTER | ES_RIGHT));
            EXPECT_TRUE(extended & WS_EX_CLIENTEDGE) << "sunken border";
            // Zero means no masking character, which holds for the password box too.
            EXPECT_EQ(SendMessageA(widget, EM_GETPASSWORDCHAR, 0, 0), 0) << "shown as typed";
            break;
        case Kind::PushButton:
            EXPECT_EQ(className(widget), WC_BUTTONA);
            EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON) << "not the default button";
            EXPECT_TRUE(style & WS_TABSTOP);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryControl, MainWindowControlTest, testing::ValuesIn(kExpectedControls),
                         [](const testing::TestParamInfo<ExpectedControl>& info) {
                             // The role names each instance, so each role must be unique and
                             // usable as a test name.
                             return std::string(info.param.role);
                         });

// An unknown or empty name finds nothing, and neither does a search without a parent window.
TEST_F(MainWindowTest, UnknownNamesFindNoControl) {
    EXPECT_EQ(control("按钮3"), nullptr);
    EXPECT_EQ(control(""), nullptr);
    EXPECT_EQ(findControl(nullptr, "按钮1"), nullptr);
}

// The list asks its window for a row's info tip, as it does when the pointer rests on the row: the
// answer is the row's whole status, and nothing for a row without one or past the last row.
TEST_F(MainWindowTest, InfoTipOfARowIsItsWholeStatus) {
    // The whole status text a row's tip must return uncut.
    const Text longest = "域名不存在或不属于该用户 (nohost), 请检查用户名和域名";
    addRows({{"user", "secret", "a.example.net", "", longest},
             {"user", "secret", "b.example.net", "", ""}});
    const DWORD style =
        static_cast<DWORD>(SendMessageW(list(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_NE(style & LVS_EX_INFOTIP, 0u);
    const struct {
        int row;
        Text tip;
    } cases[] = {{0, longest}, {1, ""}, {2, ""}};
    for (const auto& c : cases) {
        // Prefilled so that an empty expected tip proves the window wrote an empty string rather
        // than leaving the buffer alone.
        wchar_t buffer[INFOTIPSIZE] = L"left over";
        NMLVGETINFOTIPW request{};
        request.hdr.hwndFrom = list();
        // The notification carries the list's control ID, as the list itself sends it.
        request.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list()));
        request.hdr.code = LVN_GETINFOTIPW;
        request.pszText = buffer;
        request.cchTextMax = INFOTIPSIZE;
        request.iItem = c.row;
        // Sent to the main window, which handles the list's notifications as its parent.
        SendMessageW(main_, WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
        EXPECT_EQ(std::wstring(buffer), wideFromText(c.tip)) << "row " << c.row;
    }
}

}  // namespace
}  // namespace quorvel::test
