// The main window's controls as the user must find them, in creation order: every front end's
// main-window test checks this one table on its own toolkit's controls.
#pragma once

#include <ostream>

namespace quorvel::test {

enum class Kind { ReportList, GroupBox, Label, EntryBox, PushButton };

struct ExpectedControl {
    const char* role;  // for the test's name
    const char* name;  // in the ANSI code page, as every text of the program
    Kind kind;
    bool inGroup;  // a child of 分组框1 rather than of the window
    // In the parent's client area.
    int left;
    int top;
    int width;
    int height;
    const char* text;
};

inline void PrintTo(const ExpectedControl& control, std::ostream* out) {
    *out << control.role;
}

inline constexpr ExpectedControl kExpectedControls[] = {
    {"AccountList", "超级列表框1", Kind::ReportList, false, 6, 7, 500, 355, ""},
    {"EntryGroup", "分组框1", Kind::GroupBox, false, 512, 1, 120, 223, ""},
    {"UserNameLabel", "标签1", Kind::Label, true, 12, 14, 40, 20, "用户名"},
    {"UserNameBox", "编辑框_用户名", Kind::EntryBox, true, 12, 36, 95, 20, ""},
    {"PasswordLabel", "标签2", Kind::Label, true, 12, 58, 40, 20, "密码"},
    {"PasswordBox", "编辑框_密码", Kind::EntryBox, true, 12, 80, 95, 20, ""},
    {"DomainLabel", "标签3", Kind::Label, true, 12, 102, 40, 20, "域名"},
    {"DomainBox", "编辑框_域名", Kind::EntryBox, true, 12, 124, 95, 20, ""},
    {"IpLabel", "标签4", Kind::Label, true, 12, 146, 100, 20, "IP(不填为本机IP)"},
    {"IpBox", "编辑框_IP", Kind::EntryBox, true, 12, 168, 95, 20, ""},
    {"AddButton", "按钮1", Kind::PushButton, true, 20, 194, 80, 20, "添加"},
    {"UpdateButton", "按钮2", Kind::PushButton, false, 532, 231, 80, 20, "一键更新"},
};

}  // namespace quorvel::test
