// Which encoding an account file arrives in, and its text in GBK after the conversion.
#include "accounts/file_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

using namespace std::string_literals;

// Copies each character of the string into a Bytes value, so cases can be written as string
// literals; literals with the s suffix keep their embedded zero bytes, which a plain char pointer
// would cut short.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// "u1|p1|x.3322.org|" and CR LF in UTF-16 little-endian.
const std::string kUtf16Line =
    "u\0"
    "1\0"
    "|\0"
    "p\0"
    "1\0"
    "|\0"
    "x\0"
    ".\0"
    "3\0"
    "3\0"
    "2\0"
    "2\0"
    ".\0"
    "o\0"
    "r\0"
    "g\0"
    "|\0"
    "\r\0"
    "\n\0"s;

// Swaps every pair of adjacent bytes to turn the little-endian line into big-endian, so "u\0"
// becomes "\0u"; the loop runs only while at + 1 is inside the string, so an odd final byte would
// stay where it is.
std::string bigEndian(const std::string& littleEndian) {
    std::string swapped = littleEndian;
    for (std::size_t at = 0; at + 1 < swapped.size(); at += 2) {
        std::swap(swapped[at], swapped[at + 1]);
    }
    return swapped;
}

TEST(FileEncodingTest, TellsTheEncodingAndConvertsToGbk) {
    // One case: the raw file bytes, the encoding encodingOf must report for them, and the text
    // fileText must return when given that encoding.
    struct Case {
        const char* name;
        std::string bytes;
        FileEncoding encoding;
        Text text;
    };
    // The cases pin the rules: a mark decides at once, and UTF-16 is found in either byte order
    // without one. UTF-8 without a mark that holds only ASCII and two-byte sequences is read as
    // GBK, and one invalid or overlong sequence makes it GBK. Conversion stops at the first zero
    // byte or unit, and bytes after it are not looked at even for detection. Characters GBK lacks
    // come out as four-byte sequences, and a lone surrogate comes out as "?".
    const Case cases[] = {
        {"empty", "", FileEncoding::Gbk, ""},
        {"ASCII", "u|p|d|\r\n", FileEncoding::Gbk, "u|p|d|\r\n"},
        {"GBK", "用户|密码|域名|\r\n", FileEncoding::Gbk, "用户|密码|域名|\r\n"},
        {"GBK ends at its first zero byte", "a|b|c|\r\n\0x|y|z|"s, FileEncoding::Gbk, "a|b|c|\r\n"},
        {"UTF-16 LE with its mark", "\xFF\xFE" + kUtf16Line, FileEncoding::Utf16,
         "u1|p1|x.3322.org|\r\n"},
        {"UTF-16 LE without a mark", kUtf16Line, FileEncoding::Utf16, "u1|p1|x.3322.org|\r\n"},
        {"UTF-16 BE with its mark", "\xFE\xFF" + bigEndian(kUtf16Line), FileEncoding::Utf16,
         "u1|p1|x.3322.org|\r\n"},
        {"UTF-16 BE without a mark", bigEndian(kUtf16Line), FileEncoding::Utf16,
         "u1|p1|x.3322.org|\r\n"},
        {"UTF-16 with Chinese and an emoji", "\xFF\xFE\x20\x5F|\0\x3D\xD8\x00\xDE\r\0\n\0"s,
         FileEncoding::Utf16, "张|\x94\x39\xFC\x36\r\n"},
        {"UTF-16 with a lone surrogate",
         "\xFF\xFE"
         "a\0\x00\xD8"
         "b\0"s,
         FileEncoding::Utf16, "a?b"},
        {"UTF-16 ends at its first zero unit",
         "\xFF\xFE"
         "a\0\0\0b\0"s,
         FileEncoding::Utf16, "a"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFu|p|d|\r\n", FileEncoding::Utf8, "u|p|d|\r\n"},
        {"UTF-8 Chinese without a mark",
         "\xE5\xBC\xA0\xE4\xB8\x89\xE4\xB8\xB0|\xE5\xAF\x86\xE7\xA0\x81|x.3322.org|\r\n",
         FileEncoding::Utf8, "张三丰|密码|x.3322.org|\r\n"},
        {"UTF-8 with characters GBK lacks",
         "pass\xE2\x82\xA9word|\xED\x95\x9C.3322.org|\xF0\x9F\x98\x80", FileEncoding::Utf8,
         "pass\x81\x36\xB2\x39word|\x83\x36\x84\x33.3322.org|\x94\x39\xFC\x36"},
        {"GBK that is no UTF-8 stays GBK", "\xD5\xC5\xC8\xFD|pw|d|\r\n", FileEncoding::Gbk,
         "张三|pw|d|\r\n"},
        {"a stray byte makes it GBK", "\xE5\xBC\xA0|\xB9|d|\r\n", FileEncoding::Gbk,
         "\xE5\xBC\xA0|\xB9|d|\r\n"},
        {"an overlong UTF-8 form is no UTF-8", "\xC0\xAF|p|d|", FileEncoding::Gbk, "\xC0\xAF|p|d|"},
        // Two GBK characters whose bytes also form two-byte UTF-8 sequences.
        {"GBK that passes for two-byte UTF-8 stays GBK", "\xDF\xA1|\xC2\xA2|d|\r\n",
         FileEncoding::Gbk, "\xDF\xA1|\xC2\xA2|d|\r\n"},
        {"UTF-8 of two-byte characters only, without a mark, is read as GBK", "caf\xC3\xA9|p|d|",
         FileEncoding::Gbk, "caf\xC3\xA9|p|d|"},
        {"UTF-8 ends at its first zero byte, what follows is not looked at",
         "\xE5\xBC\xA0|p|d|\0\xFF"s, FileEncoding::Utf8, "张|p|d|"},
    };
    // encodingOf is called again for the conversion, so fileText is checked with the detected
    // encoding rather than the expected one, and a wrong detection fails both expectations.
    for (const Case& c : cases) {
        const Bytes bytes = bytesOf(c.bytes);
        EXPECT_EQ(encodingOf(bytes), c.encoding) << c.name;
        EXPECT_EQ(fileText(bytes, encodingOf(bytes)), c.text) << c.name;
    }
}

// encodingName returns a C string, hence EXPECT_STREQ; the same names appear in messages such as
// the UTF-16 conversion notice the account commands print.
TEST(FileEncodingTest, NamesTheEncodingsAsTheMessagesDo) {
    EXPECT_STREQ(encodingName(FileEncoding::Utf16), "UTF-16");
    EXPECT_STREQ(encodingName(FileEncoding::Utf8), "UTF-8");
    EXPECT_STREQ(encodingName(FileEncoding::Gbk), "GBK");
}

}  // namespace
}  // namespace quorvel
