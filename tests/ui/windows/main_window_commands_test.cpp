// The add command through the Win32 main window's controls: the typed account, or the box.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

struct AddCase {
    const char* name;
    std::array<std::string, 4> typed;  // user name, password, domain, IP
    std::string publicIp;
    std::vector<Cells> rowsAfter;  // after two clicks on 添加
    int boxes;
};

void PrintTo(const AddCase& add, std::ostream* out) {
    *out << add.name;
}

class AddButtonTest : public MainWindowFixture, public testing::WithParamInterface<AddCase> {};

TEST_P(AddButtonTest, AddsTheTypedAccountOrShowsTheBox) {
    const AddCase& add = GetParam();
    publicIpText = add.publicIp;
    ASSERT_NO_FATAL_FAILURE(show());
    const char* const boxNames[] = {"编辑框_用户名", "编辑框_密码", "编辑框_域名", "编辑框_IP"};
    for (int i = 0; i < 4; ++i) {
        const HWND box = control(boxNames[i]);
        SendMessageA(box, EM_SETSEL, 0, -1);
        SendMessageA(box, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(add.typed[static_cast<std::size_t>(i)].c_str()));
    }
    for (int click = 0; click < 2; ++click) {
        SendMessageA(control("按钮1"), BM_CLICK, 0, 0);
    }
    EXPECT_EQ(test::listRows(list()), add.rowsAfter);
    ASSERT_EQ(static_cast<int>(boxes_.boxes.size()), add.boxes);
    for (const MessageBoxRequest& box : boxes_.boxes) {
        EXPECT_EQ(box.text, "用户名密码或域名未填写！");
        EXPECT_EQ(box.title, "请填写完整！");
        EXPECT_EQ(box.icon, MessageIcon::Error);
    }
    // The boxes keep their texts.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(windowText(control(boxNames[i])), add.typed[static_cast<std::size_t>(i)]);
    }
    EXPECT_FALSE(accountFileExists()) << "adding writes no file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddButtonTest,
    testing::Values(AddCase{"NoIpShowsThePublicAddress",
                            {"用户甲", "密码", "家.example.net", ""},
                            "203.0.113.9",
                            {{"用户甲", "密码", "家.example.net", "", "203.0.113.9"},
                             {"用户甲", "密码", "家.example.net", "", "203.0.113.9"}},
                            0},
                    AddCase{
                        "NoIpAndNoPublicAddress",
                        {"u", "p", "d.example.net", ""},
                        "",
                        {{"u", "p", "d.example.net", "", ""}, {"u", "p", "d.example.net", "", ""}},
                        0},
                    AddCase{"TypedIpShowsInBothColumns",
                            {"u", "p", "d.example.net", "192.0.2.4"},
                            "203.0.113.9",
                            {{"u", "p", "d.example.net", "192.0.2.4", "192.0.2.4"},
                             {"u", "p", "d.example.net", "192.0.2.4", "192.0.2.4"}},
                            0},
                    AddCase{"SpacesCountAsFilled",
                            {" ", " ", " ", ""},
                            "",
                            {{" ", " ", " ", "", ""}, {" ", " ", " ", "", ""}},
                            0},
                    AddCase{"MissingPassword", {"u", "", "d.example.net", "1.2.3.4"}, "", {}, 2},
                    AddCase{"AllMissing", {"", "", "", ""}, "", {}, 2}),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
