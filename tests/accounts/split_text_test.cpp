// Cutting texts at a delimiter, byte-wise and GBK-aware.
#include <gtest/gtest.h>

#include "accounts/account_file.h"

namespace quorvel {
namespace {

// One case: the text, the delimiter, and every segment splitText must return, in order.
struct SplitCase {
    const char* name;
    Text text;
    Text delimiter;
    std::vector<Text> expected;
};

// A trailing delimiter adds no empty segment, but a leading or doubled one does. An empty text
// gives no segment, and an empty delimiter gives the text whole. A lead byte such as 0xB0 or 0xD3
// is read with the byte after it, so in "\xB0|" the "|" does not cut, while "\xB0" before CR LF
// stands alone.
TEST(SplitText, CutsAsTheFileFormatNeeds) {
    const SplitCase cases[] = {
        {"empty text", "", "|", {}},
        {"no delimiter", "abc", "|", {"abc"}},
        {"final delimiter adds no empty segment", "a|b|", "|", {"a", "b"}},
        {"adjacent delimiters give an empty segment", "a||b", "|", {"a", "", "b"}},
        {"leading delimiter gives an empty segment", "|a", "|", {"", "a"}},
        {"only a delimiter", "|", "|", {""}},
        {"CR LF lines", "a|b\r\nc|d\r\n", "\r\n", {"a|b", "c|d"}},
        {"LF alone does not split", "a\nb\r\n", "\r\n", {"a\nb"}},
        {"a lead byte before CR LF stands alone", "\xB0\r\nx", "\r\n", {"\xB0", "x"}},
        {"a lead byte before a field separator pairs with it", "\xB0|x|y", "|", {"\xB0|x", "y"}},
        {"second byte 0x7C stays inside its field", "\xD3|x|y", "|", {"\xD3|x", "y"}},
        {"GBK field text", "用户名|密码|域名|", "|", {"用户名", "密码", "域名"}},
        {"lead byte as the last byte", "a|\xB0", "|", {"a", "\xB0"}},
        {"lead byte at the end stops the scan", "\xB0", "|", {"\xB0"}},
        {"an empty delimiter cuts nothing", "a|b", "", {"a|b"}},
        {"an empty delimiter on an empty text", "", "", {}},
        {"a four-byte character is never cut",
         "\x81\x36\xB2\x39|x",
         "|",
         {"\x81\x36\xB2\x39", "x"}},
    };
    // The whole vector is compared, so a missing or extra empty segment fails.
    for (const SplitCase& c : cases) {
        EXPECT_EQ(splitText(c.text, c.delimiter), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quorvel
