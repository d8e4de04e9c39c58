// Conversion of GBK texts to the terminal's UTF-8: every valid character kept, every byte that is
// no character replaced one at a time, whatever their number.
#include "platform/linux/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(Encoding, TextToUtf8KeepsCharactersAndReplacesEachInvalidByte) {
    const std::string manyInvalid(std::size_t{64} << 10, '\xff');
    const struct {
        const char* name;
        Text gbk;
        std::string utf8;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII", "a.3322.org", "a.3322.org"},
        {"Chinese", "\xd3\xf2\xc3\xfb", "\xe5\x9f\x9f\xe5\x90\x8d"},  // 域名
        {"an invalid byte between characters", "a\xff\xd3\xf2", "a?\xe5\x9f\x9f"},
        {"a lead byte cut off at the end", "ab\xd3", "ab?"},
        {"64 KB of invalid bytes", manyInvalid, std::string(manyInvalid.size(), '?')},
        {"invalid bytes around a character", "\xff\xd3\xf2\xff\xff", "?\xe5\x9f\x9f??"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textToUtf8(c.gbk), c.utf8);
    }
}

}  // namespace
}  // namespace quorvel
