// The run without a window on account files with fields after the IP, CR line ends and zero bytes:
// it sends the fourth field as the address, never rewrites the file, and refuses a file with a
// zero byte, saying why.
#include <gtest/gtest.h>

#include "app/headless_fixture.h"
#include "support/account_file_cases.h"

namespace quorvel {
namespace {

class HeadlessAccountFileTest : public test::HeadlessFixture,
                                public testing::WithParamInterface<test::AccountFileCase> {
  protected:
    void SetUp() override { provide(test::httpReply(200, "203.0.113.7\n")); }
};

TEST_P(HeadlessAccountFileTest, SendsTheFourthFieldAsTheAddressAndLeavesTheFileAsItWas) {
    const test::AccountFileCase& c = GetParam();
    writeAccounts(c.file, {"p1", "p2", "p3"});
    const int code = run({"--update"});
    EXPECT_EQ(test::readFileBytes(accountFile()), c.file);
    if (!c.complete) {
        EXPECT_EQ(code, kExitFailure);
        EXPECT_TRUE(requestLines_.empty());
        EXPECT_EQ(output_.errors, std::vector<Text>{"无法读取帐号文件: " + accountFile() +
                                                    " (文件含有零字节, 不是文本文件或已损坏)"});
        return;
    }
    EXPECT_EQ(code, kExitSuccess);
    std::vector<std::string> expected;
    for (const auto& [domain, ip] : c.updates) {
        if (ip.empty() && expected.empty()) {
            expected.push_back(test::kEchoLine);  // an account leaves its address to the provider
        }
    }
    for (const auto& [domain, ip] : c.updates) {
        expected.push_back(test::updateLine(domain, ip));
    }
    EXPECT_EQ(requestLines_, expected);
    EXPECT_TRUE(output_.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, HeadlessAccountFileTest,
                         testing::ValuesIn(test::accountFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
