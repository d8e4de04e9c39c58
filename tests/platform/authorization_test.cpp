// The Basic credentials that both clients send: base64 of the bytes as they stand.
#include "platform/authorization.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace std::string_literals;

TEST(Base64, EncodesEveryByteWithPadding) {
    const struct {
        Text bytes;
        Text encoded;
    } cases[] = {
        // RFC 4648, section 10.
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // High bytes and a zero byte, and the last letters of the alphabet.
        {"\0\xFF\xFE\x80"s, "AP/+gA=="},
        {"\xFB\xEF\xFF", "++//"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(base64Of(c.bytes), c.encoded);
    }
}

TEST(BasicAuthorization, JoinsTheBytesOfNameAndPasswordWithAColon) {
    const struct {
        const char* name;
        Text userName, password;
        Text value;
    } cases[] = {
        {"plain", "user", "pass", "Basic dXNlcjpwYXNz"},
        {"both empty", "", "", "Basic Og=="},
        {"colon and at in the password", "user", "pa:ss@x", "Basic dXNlcjpwYTpzc0B4"},
        // GBK: 用户 is D3C3 BBA7, 密码 C3DC C2EB; never re-encoded in UTF-8.
        {"Chinese in GBK", "用户", "密码", "Basic 08O7pzrD3MLr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(basicAuthorization(c.userName, c.password), c.value);
    }
}

}  // namespace
}  // namespace quorvel
