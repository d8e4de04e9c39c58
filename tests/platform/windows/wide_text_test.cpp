// The texts at the widget boundary: GBK and GB18030 to UTF-16 and back, without code page 54936.
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unicode.h"

namespace quorvel {
namespace {

TEST(WideText, CharactersGoBothWaysAsGb18030WritesThem) {
    const struct {
        const char* name;
        std::wstring wide;
        Text text;
    } cases[] = {
        {"ASCII and a line end", L"u1|p\r\n", "u1|p\r\n"},
        {"GBK", L"\x5F20\x4E09\x4E30", "张三丰"},
        {"won sign, four bytes in the BMP", L"pass\x20A9word", "pass\x81\x36\xB2\x39word"},
        {"Hangul", L"\xD55C.3322.org", "\x83\x36\x84\x33.3322.org"},
        {"emoji, a surrogate pair", L"emo\xD83D\xDE00", "emo\x94\x39\xFC\x36"},
        {"replacement character", L"\xFFFD", kReplacementCharacter},
        {"euro sign, which code page 936 writes as 0x80", L"\x20AC", "\xA2\xE3"},
        {"a two-byte character that code page 936 lacks", L"\x01F9", "\xA8\xBF"},
        {"the last code point", L"\xDBFF\xDFFF", "\xE3\x32\x9A\x35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textFromWide(c.wide), c.text);
        EXPECT_EQ(wideFromText(c.text), c.wide);
        EXPECT_EQ(textFromUtf16(std::u16string(c.wide.begin(), c.wide.end())), c.text);
    }
}

TEST(WideText, WhatNoCharacterStandsForIsShownReplacedOrWrittenAsQuestionMark) {
    EXPECT_EQ(wideFromText("d1|\xB9"), L"d1|\xFFFD");
    EXPECT_EQ(wideFromText("\x80x\xFF"), L"\xFFFDx\xFFFD");
    EXPECT_EQ(wideFromText("\xFE\x39\xFE\x39"), L"\xFFFD") << "beyond U+10FFFF";
    EXPECT_EQ(textFromWide(std::wstring(L"a\xD800z")), "a?z") << "a lone surrogate";
    EXPECT_EQ(textFromWide(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(textFromUtf16(std::u16string(u"ab\0cd", 5)), "ab");
}

// Every character of the Basic Multilingual Plane comes back as itself, save the 18 private-use
// code points whose two-byte sequence GB18030 gives another character (E78D..E796, E81E, E826,
// E82B, E82C, E832, E843, E854, E864). Six more that glibc leaves out (E816..E818, E831, E83B,
// E855) keep code page 936's sequence, whose meaning in GB18030 lies outside this plane.
TEST(WideText, EveryCharacterOfTheBasicPlaneComesBack) {
    int unmapped = 0;
    for (wchar_t unit = 1; unit != 0; ++unit) {
        if (unit >= 0xD800 && unit < 0xE000) {
            continue;
        }
        const std::wstring wide(1, unit);
        const Text text = textFromWide(wide);
        if (text == "?" && unit != L'?') {
            ++unmapped;
            continue;
        }
        ASSERT_EQ(wideFromText(text), wide) << std::hex << static_cast<unsigned>(unit);
        ASSERT_EQ(findNonGbkCharacter(text) == Text::npos, characterLength(text, 0) <= 2)
            << std::hex << static_cast<unsigned>(unit);
    }
    EXPECT_EQ(unmapped, 18);
}

}  // namespace
}  // namespace quorvel
