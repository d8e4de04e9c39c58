// The real program on account files with fields after the IP, CR line ends and zero bytes: the
// window's close gives every byte back, "--update" sends the fourth field as the address, and a
// file with a zero byte is refused by both with the reason and stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/linux/window_driver.h"
#include "support/account_file_cases.h"

namespace quorvel::test {
namespace {

const std::string kZeroByteWords = u8(u8"文件含有零字节");

class WindowFileBytesProcessTest : public DrivenWindowTest,
                                   public ::testing::WithParamInterface<AccountFileCase> {};

TEST_P(WindowFileBytesProcessTest, TheCloseGivesEveryByteBack) {
    const AccountFileCase& c = GetParam();
    writeFileBytes(installation_.accountFile(), c.file);
    const std::vector<SeenBox> boxes = startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    bool toldWhy = false;
    for (const SeenBox& box : boxes) {
        toldWhy = toldWhy || box.text.find(kZeroByteWords) != std::string::npos;
    }
    EXPECT_EQ(toldWhy, !c.complete) << session().report();
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), bytesAfterClose(c));
}

INSTANTIATE_TEST_SUITE_P(Files, WindowFileBytesProcessTest, ::testing::ValuesIn(accountFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// "--update" with no display, through a proxy on 127.0.0.1 that stands for the provider.
class HeadlessFileBytesProcessTest : public ::testing::TestWithParam<AccountFileCase> {
  protected:
    void SetUp() override {
        proxy_.answer([](const std::string& request) {
            return request.starts_with("GET http://ip.3322.net/ ")
                       ? httpReply(200, "203.0.113.7\n")
                       : httpReply(200, "good 203.0.113.7");
        });
    }

    Installation installation_;
    LoopbackHttpServer proxy_;
};

TEST_P(HeadlessFileBytesProcessTest, SendsTheFourthFieldAsTheAddressOrRefusesTheFile) {
    const AccountFileCase& c = GetParam();
    writeFileBytes(installation_.accountFile(), c.file);
    installation_.arguments = {"--update"};
    const auto status =
        installation_.start(std::nullopt, {"http_proxy=http://" + proxy_.hostPort(), "no_proxy="})
            ->waitForExit();
    const std::string errors = installation_.errors();
    EXPECT_EQ(readFileBytes(installation_.accountFile()), c.file);
    std::vector<std::string> requests;
    for (const std::string& request : proxy_.requests()) {
        requests.push_back(request.substr(0, request.find(" HTTP/")));
    }
    if (!c.complete) {
        EXPECT_TRUE(exitedWith(status, 1)) << describe(status) << "\n" << errors;
        EXPECT_TRUE(requests.empty());
        EXPECT_NE(errors.find(kZeroByteWords), std::string::npos) << errors;
        return;
    }
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << errors;
    std::vector<std::string> expected;
    for (const auto& [domain, ip] : c.updates) {
        if (ip.empty() && expected.empty()) {
            expected.push_back("GET http://ip.3322.net/");
        }
    }
    for (const auto& [domain, ip] : c.updates) {
        expected.push_back("GET http://members.3322.net/dyndns/update?system=dyndns&hostname=" +
                           domain + "&myip=" + ip + "&wildcard=OFF");
    }
    EXPECT_EQ(requests, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, HeadlessFileBytesProcessTest,
                         ::testing::ValuesIn(accountFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
