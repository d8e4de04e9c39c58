// The add command through the Win32 main window's controls: the typed account, or the box that
// refuses it (missing fields, an IP that is no dotted IPv4 address, an account already listed).
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// One parameter row of the add test. Each case clicks twice, so a complete account is added by the
// first click and its second click meets the duplicate box for row 1, while a refused account
// shows its box on both clicks.
struct AddCase {
    const char* name;
    // Index i here goes into the box boxNames[i] names, in the same order.
    std::array<std::string, 4> typed;  // user name, password, domain, IP
    std::string publicIp;
    std::vector<Cells> rowsAfter;  // after two clicks on 添加
    // Texts of every recorded message box, in the order they were shown; empty when none was
    // shown.
    std::vector<std::string> boxes;
};

// Text of the box for a missing user name, password or domain; only this box is expected with its
// own title and the Error icon.
const std::string kMissing = "用户名密码或域名未填写！";
const std::string kNotIpv4 = "IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！";

// Text of the duplicate box, with the 1-based row and the domain as the list holds it: a typed
// "office.example.net" that meets row 3 gives listedIn(3, "Office.Example.NET").
std::string listedIn(int row, const std::string& domain) {
    return "这个帐号已在列表第 " + std::to_string(row) + " 行 (" + domain + "), 不能重复添加！";
}

// GoogleTest prints a failing parameter through this, so a failure names its case instead of
// dumping the strings and rows.
void PrintTo(const AddCase& add, std::ostream* out) {
    *out << add.name;
}

class AddButtonTest : public MainWindowFixture, public testing::WithParamInterface<AddCase> {};

TEST_P(AddButtonTest, AddsTheTypedAccountOrShowsTheBox) {
    const AddCase& add = GetParam();
    // Set before the window is shown; TearDown clears it, so the next case starts with none.
    publicIpText = add.publicIp;
    ASSERT_NO_FATAL_FAILURE(show());
    const char* const boxNames[] = {"编辑框_用户名", "编辑框_密码", "编辑框_域名", "编辑框_IP"};
    for (int i = 0; i < 4; ++i) {
        const HWND box = control(boxNames[i]);
        // Selecting everything first makes EM_REPLACESEL replace the box's whole text; unlike
        // SetWindowText, this goes through the edit's own replacement path, where the box's text
        // limit applies.
        SendMessageA(box, EM_SETSEL, 0, -1);
        SendMessageA(box, EM_REPLACESEL, TRUE,
                     reinterpret_cast<LPARAM>(add.typed[static_cast<std::size_t>(i)].c_str()));
    }
    // A second click on the same input tells whether a refusal repeats and whether an added
    // account is then refused as listed.
    for (int click = 0; click < 2; ++click) {
        SendMessageA(control("按钮1"), BM_CLICK, 0, 0);
    }
    // Refused cases expect no rows at all: nothing is added when a box is shown.
    EXPECT_EQ(test::listRows(list()), add.rowsAfter);
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_.boxes) {
        texts.push_back(box.text);
        // The box's kind is told by its text: the missing-fields box is an error, and every other
        // box here (a bad IP, an account already listed) is information.
        const bool missing = box.text == kMissing;
        EXPECT_EQ(box.title, missing ? "请填写完整！" : "信息：");
        EXPECT_EQ(box.icon, missing ? MessageIcon::Error : MessageIcon::Information);
    }
    EXPECT_EQ(texts, add.boxes);
    // The boxes keep their texts.
    for (int i = 0; i < 4; ++i) {
        // Neither a refusal nor an added account clears what was typed.
        EXPECT_EQ(windowText(control(boxNames[i])), add.typed[static_cast<std::size_t>(i)]);
    }
    // Adding changes only the list; the account file in the test's folder stays absent.
    EXPECT_FALSE(accountFileExists()) << "adding writes no file";
}

// The second click of a complete account meets the first one's row.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddButtonTest,
    testing::Values(
        AddCase{"NoIpShowsThePublicAddress",
                {"用户甲", "密码", "家.example.net", ""},
                "203.0.113.9",
                {{"用户甲", "密码", "家.example.net", "", "203.0.113.9"}},
                {listedIn(1, "家.example.net")}},
        AddCase{"NoIpAndNoPublicAddressShowsNothing",
                {"u", "p", "d.example.net", ""},
                "",
                {{"u", "p", "d.example.net", "", ""}},
                {listedIn(1, "d.example.net")}},
        AddCase{"TypedIpShowsInBothColumns",
                {"u", "p", "d.example.net", "192.0.2.4"},
                "203.0.113.9",
                {{"u", "p", "d.example.net", "192.0.2.4", "192.0.2.4"}},
                {listedIn(1, "d.example.net")}},
        AddCase{"SpacesCountAsFilled",
                {" ", " ", " ", ""},
                "",
                {{" ", " ", " ", "", ""}},
                {listedIn(1, " ")}},
        AddCase{
            "MissingPassword", {"u", "", "d.example.net", "1.2.3.4"}, "", {}, {kMissing, kMissing}},
        AddCase{"AllMissing", {"", "", "", ""}, "", {}, {kMissing, kMissing}},
        AddCase{"MissingDomainBeforeABadIp", {"u", "p", "", "x"}, "", {}, {kMissing, kMissing}},
        AddCase{"NotAnIp", {"u", "p", "d", "not-an-ip!!"}, "", {}, {kNotIpv4, kNotIpv4}},
        AddCase{
            "Ipv6CutToTheBox", {"u", "p", "d", "2001:db8::1234:"}, "", {}, {kNotIpv4, kNotIpv4}},
        AddCase{"Ipv6", {"u", "p", "d", "::ffff:1.2.3.4"}, "", {}, {kNotIpv4, kNotIpv4}},
        AddCase{"ThreeParts", {"u", "p", "d", "1.2.3"}, "", {}, {kNotIpv4, kNotIpv4}},
        AddCase{"TrailingDot", {"u", "p", "d", "1.2.3.4."}, "", {}, {kNotIpv4, kNotIpv4}},
        AddCase{"PartAbove255", {"u", "p", "d", "256.1.1.1"}, "", {}, {kNotIpv4, kNotIpv4}},
        AddCase{"LeadingZero", {"u", "p", "d", "01.2.3.4"}, "", {}, {kNotIpv4, kNotIpv4}},
        AddCase{"LeadingSpace", {"u", "p", "d", " 1.2.3.4"}, "", {}, {kNotIpv4, kNotIpv4}}),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// Duplicates are found by the exact user name and the domain without regard to letter case;
// password and IP are not compared, and the box names the first matching row with its domain as
// stored.
TEST_F(MainWindowTest, AddRefusesAnAccountAlreadyListedWithABoxNamingItsRow) {
    addRows({{"alice", "1", "Home.Example.NET", "", ""},
             {"bob", "2", "a.example.net", "", ""},
             {"bob", "3", "Office.Example.NET", "192.0.2.1", ""}});
    ASSERT_NO_FATAL_FAILURE(show());
    // Each call types one account with the password "new" and clicks once, so every add yields at
    // most one box.
    const auto add = [&](const char* user, const char* domain, const char* ip) {
        SetWindowTextA(control("编辑框_用户名"), user);
        SetWindowTextA(control("编辑框_密码"), "new");
        SetWindowTextA(control("编辑框_域名"), domain);
        SetWindowTextA(control("编辑框_IP"), ip);
        SendMessageA(control("按钮1"), BM_CLICK, 0, 0);
    };
    // Row 2 is also "bob" but with another domain, so the match is row 3 despite the different
    // case, password and IP.
    add("bob", "office.example.net", "192.0.2.9");  // another password, IP and letter case
    add("alice", "HOME.example.net", "");
    // User names compare with their case, so "Alice" is no duplicate of "alice" and becomes the
    // fourth row.
    add("Alice", "home.example.net", "");  // another user name
    EXPECT_EQ(test::listRows(list()),
              (std::vector<Cells>{{"alice", "1", "Home.Example.NET", "", ""},
                                  {"bob", "2", "a.example.net", "", ""},
                                  {"bob", "3", "Office.Example.NET", "192.0.2.1", ""},
                                  {"Alice", "new", "home.example.net", "", ""}}));
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_.boxes) {
        texts.push_back(box.text);
    }
    // One text for each refused add, in order; the added "Alice" shows no box.
    EXPECT_EQ(texts, (std::vector<std::string>{listedIn(3, "Office.Example.NET"),
                                               listedIn(1, "Home.Example.NET")}));
}

}  // namespace
}  // namespace quorvel::test
