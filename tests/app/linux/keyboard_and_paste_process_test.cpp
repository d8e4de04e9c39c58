// The program as a keyboard user meets it: texts pasted through the real clipboard with Ctrl+V,
// those that the file cannot hold refused by name, and the focus moved with Tab and Shift+Tab; what
// the close saves tells what the window took.
#include <gtest/gtest.h>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

// Puts the bytes on the display's clipboard as UTF-8 text, exactly as they are, as a program that
// copies them would. xclip stays behind to serve them until the display ends.
bool putOnClipboard(Session& session, const TempDir& dir, const std::string& bytes) {
    const std::string file = dir.file("clipboard.bin");
    writeFileBytes(file, bytes);
    return session.tool({"xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", file})
        .has_value();
}

struct PasteCase {
    const char* name;
    std::string clipboard;  // UTF-8
    std::string saved;      // the password as the file keeps it (GBK)
};

void PrintTo(const PasteCase& paste, std::ostream* out) {
    *out << paste.name;
}

class PasteIntoBoxTest : public QuorvelWindowTest,
                         public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteIntoBoxTest, KeepsTheFirstLineUpToAZeroByteAndSavesOneAccountLine) {
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    Session& s = session();
    ASSERT_TRUE(putOnClipboard(s, installation_.dir(), GetParam().clipboard)) << s.report();
    ASSERT_TRUE(s.click(kUserNameBox)) << s.report();
    ASSERT_TRUE(s.type("neu")) << s.report();
    ASSERT_TRUE(s.click(kPasswordBox)) << s.report();
    ASSERT_TRUE(s.type("x")) << s.report();
    ASSERT_TRUE(s.key("ctrl+v")) << s.report();
    ASSERT_TRUE(s.click(kDomainBox)) << s.report();
    ASSERT_TRUE(s.type("new.example.org")) << s.report();
    ASSERT_TRUE(s.click(kAddButton)) << s.report();
    ASSERT_TRUE(s.key("Escape")) << s.report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), "neu|x" + GetParam().saved + "|new.example.org|\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Clipboards, PasteIntoBoxTest,
    ::testing::Values(PasteCase{"ZeroByte", std::string("pw\0next", 7), "pw"},
                      PasteCase{"CrLf", "pw\r\nnext|a|b|c\r\n", "pw"},
                      PasteCase{"Lf", "pw\nnext", "pw"},
                      PasteCase{"ChineseThenZeroAndCrLf", u8(u8"密码") + std::string("\0\r\nx", 4),
                                "\xC3\xDC\xC2\xEB"}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    Point box;              // where the text is pasted
    std::string clipboard;  // UTF-8
    std::string character;  // the one that GBK lacks, as the box names it
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class PastedTextGbkLacksTest : public DrivenWindowTest,
                               public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PastedTextGbkLacksTest, IsRefusedWithABoxNamingTheCharacterAndNothingIsAdded) {
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    Session& s = session();
    ASSERT_TRUE(putOnClipboard(s, installation_.dir(), GetParam().clipboard)) << s.report();
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw", "new.example.org"));
    // The entered account is there to be added: only the pasted text stops it.
    ASSERT_TRUE(s.click(GetParam().box) && s.key("ctrl+a") && s.key("ctrl+v")) << s.report();
    ASSERT_TRUE(s.click(kAddButton)) << s.report();
    const SeenBox box = answerBox(u8(u8"^信息：$"), "Return");
    EXPECT_NE(box.text.find(GetParam().character), std::string::npos) << box.text;
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), "neu|pw|new.example.org|\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PastedTextGbkLacksTest,
    ::testing::Values(
        RefusedCase{"WonSignInThePassword", kPasswordBox, u8(u8"pass₩word"), u8(u8"₩")},
        RefusedCase{"EmojiInTheUserName", kUserNameBox, u8(u8"emo😀"), u8(u8"😀")},
        RefusedCase{"HangulInTheDomain", kDomainBox, u8(u8"한국.3322.org"), u8(u8"한")}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(QuorvelWindowTest, TabAndShiftTabLeaveTheAccountListThatHasRows) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    Session& s = session();
    // The focus order: the list, the four boxes, "添加", "一键更新", and round again.
    ASSERT_TRUE(s.click(kUserNameBox)) << s.report();
    ASSERT_TRUE(s.type("neu")) << s.report();
    // Backwards through the list to the IP box, then the domain box.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(s.key("shift+Tab")) << s.report();
    }
    ASSERT_TRUE(s.type("198.51.100.4")) << s.report();
    ASSERT_TRUE(s.key("shift+Tab")) << s.report();
    ASSERT_TRUE(s.type("new.example.org")) << s.report();
    // Back into the list, then forwards out of it to the password box.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.key("shift+Tab")) << s.report();
    }
    ASSERT_TRUE(s.key("Tab")) << s.report();
    ASSERT_TRUE(s.key("Tab")) << s.report();
    ASSERT_TRUE(s.type("pw4")) << s.report();
    // On to "添加", which Space presses.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.key("Tab")) << s.report();
    }
    ASSERT_TRUE(s.key("space")) << s.report();
    ASSERT_TRUE(s.key("Escape")) << s.report();
    expectNormalEnd();
    EXPECT_EQ(accountFileBytes(), kSavedRows + "neu|pw4|new.example.org|198.51.100.4\r\n");
}

}  // namespace
}  // namespace quorvel::test
