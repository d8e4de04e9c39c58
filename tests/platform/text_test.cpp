// Bytes to texts and back, and the GBK-aware search.
#include "platform/text.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(BytesToText, EndsAtTheFirstZeroByte) {
    EXPECT_EQ(bytesToText(Bytes{'a', 'b', '\0', 'c'}), "ab");
    EXPECT_EQ(bytesToText(Bytes{'\0', 'x'}), "");
    EXPECT_EQ(bytesToText(Bytes{'a', 'b', 'c'}), "abc");
    EXPECT_EQ(bytesToText(Bytes{}), "");
}

TEST(TextToBytes, HasNoTerminatingZero) {
    EXPECT_EQ(textToBytes("用户"), (Bytes{'\xD3', '\xC3', '\xBB', '\xA7'}));
    EXPECT_TRUE(textToBytes("").empty());
}

TEST(FindText, StepsOverTwoByteCharacters) {
    struct Case {
        Text text;
        Text key;
        std::size_t expected;
    };
    const Case cases[] = {
        {"xxgoodxx", "good", 2},
        {"good", "good", 0},
        {"goo", "good", Text::npos},
        {"GOOD", "good", Text::npos},
        {"\xB9good", "good", Text::npos},  // 0xB9 0x67 is one character: "g" is no letter
        {"\xB9\x67ood good", "good", 6},   // found after the character
        {"ab\xB9", "x", Text::npos},       // a lead byte at the very end ends the search
        {"\xD3\xC3|", "|", 2},
        {"\xD3|x", "|", Text::npos},  // 0x7C as the second byte of a character
        {"", "x", Text::npos},
        // A lead byte before a byte that is no second byte stands alone.
        {"\xB9\r\n", "\r\n", 1},
        {"\xB9\x7F|", "|", 2},
        {"\xB9\xFF|", "|", 2},  // 0xFF is no second byte either
        {"\xFF|", "|", 1},      // 0xFF and 0x80 lead nothing
        {"\x80|", "|", 1},
        {"\xB9\x3F", "?", 1},
        {"\xB9\x40", "@", Text::npos},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findText(c.text, c.key), c.expected) << c.text << " / " << c.key;
    }
}

TEST(SplitAtByte, GivesEveryPieceBetweenTheSeparators) {
    const struct {
        const char* text;
        std::vector<Text> pieces;
    } cases[] = {
        {"", {""}},
        {".", {"", ""}},
        {"1.2.3.4", {"1", "2", "3", "4"}},
        {"..a.", {"", "", "a", ""}},
        {"\xD5\xC5.b", {"\xD5\xC5", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitAtByte(c.text, '.'), c.pieces);
    }
}

TEST(CharacterLength, FollowsTheGbkByteRanges) {
    struct Case {
        Text text;
        std::size_t at;
        std::size_t expected;
    };
    const Case cases[] = {
        {"a", 0, 1},
        {"\xD3\xC3", 0, 2},
        {"\x81\x40", 0, 2},
        {"\xFE\xFE", 0, 2},
        {"\xD3|", 0, 2},
        {"\xD3\x7F", 0, 1},
        {"\xD3\x3F", 0, 1},
        {"\xD3\xFF", 0, 1},
        {"\xD3\r", 0, 1},
        {"\xD3\n", 0, 1},
        {"\x80\x40", 0, 1},
        {"\xFF\x40", 0, 1},
        {"x\xD3", 1, 1},
        {"\x81\x30", 0, 1},
        // GB18030's four-byte sequences: lead, digit, lead, digit.
        {"\x81\x36\xB2\x39", 0, 4},
        {"\x94\x39\xFC\x36x", 0, 4},
        {"a\x83\x36\x84\x33", 1, 4},
        {"\x81\x36\xB2", 0, 1},
        {"\x81\x36\x7F\x39", 0, 1},
        {"\x81\x36\xB2\x41", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(characterLength(c.text, c.at), c.expected) << c.text << " at " << c.at;
    }
}

TEST(GbkCharacters, AreFoundAndShownWithTheReplacementCharacterInTheirPlace) {
    const Text replacement = kReplacementCharacter;
    struct Case {
        const char* name;
        Text text;
        std::size_t firstOutsideGbk;
        Text shown;
    };
    const Case cases[] = {
        {"ASCII", "user.3322.org", Text::npos, "user.3322.org"},
        {"GBK", "用户|密码", Text::npos, "用户|密码"},
        {"a won sign's four bytes", "pass\x81\x36\xB2\x39word", 4, "pass" + replacement + "word"},
        {"an emoji's four bytes", "emo\x94\x39\xFC\x36", 3, "emo" + replacement},
        {"a stray lead byte at the end", "1.2.3.\xB9", 6, "1.2.3." + replacement},
        {"0x80 and 0xFF stand alone",
         "\x80"
         "a\xFF",
         0, replacement + "a" + replacement},
        {"two in a row", "\x83\x36\x84\x33\x83\x36\x84\x33.org", 0,
         replacement + replacement + ".org"},
        {"a lead byte before a digit that is no sequence", "\x81\x30x", 0, replacement + "0x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findNonGbkCharacter(c.text), c.firstOutsideGbk) << c.name;
        EXPECT_EQ(shownText(c.text), c.shown) << c.name;
    }
}

TEST(StartOfText, CountsWholeCharacters) {
    const struct {
        const char* name;
        Text text;
        std::size_t characters;
        Text start;
    } cases[] = {
        {"an empty text", "", 3, ""},
        {"none wanted", "abc", 0, ""},
        {"fewer than the text holds", "abcdef", 4, "abcd"},
        {"more than the text holds", "abc", 10, "abc"},
        {"two-byte characters", "用户|密码", 2, "用户"},
        {"a four-byte sequence is one", "\x81\x36\xB2\x39word", 2, "\x81\x36\xB2\x39w"},
        {"a lead byte before a line end stands alone", "\xB0\nx", 1, "\xB0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startOfText(c.text, c.characters), c.start) << c.name;
    }
}

// Host names and domains compare without the case of ASCII letters, and byte for byte otherwise:
// under a single-byte locale the C library would lower the bytes of Chinese characters as well.
TEST(EqualIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
    const struct {
        Text first;
        Text second;
        bool equal;
    } cases[] = {
        {"Home.Example.NET", "home.example.net", true},
        {"", "", true},
        {"a", "", false},
        {"example.net", "example.ne", false},
        {"[", "{", false},  // 0x5B and 0x7B are one letter's distance apart but no letters
        {"@", "`", false},
        {"测试.org", "测试.ORG", true},
        {"\xC4\xE3.org", "\xE4\xE3.org", false},  // 你 beside another character
        {"\xC9", "\xE9", false},                  // É and é in Latin-1
    };
    for (const auto& pair : cases) {
        EXPECT_EQ(equalIgnoringAsciiCase(pair.first, pair.second), pair.equal)
            << pair.first << " / " << pair.second;
        EXPECT_EQ(equalIgnoringAsciiCase(pair.second, pair.first), pair.equal)
            << pair.second << " / " << pair.first;
    }
}

}  // namespace
}  // namespace quorvel
