// The run's warning of an account file or a state file that others may read or write: one line on
// the standard error, before the accounts' lines, naming the files, and no change to the outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "app/headless_fixture.h"

namespace quorvel {
namespace {

struct ExposureCase {
    const char* name;
    mode_t accountMode;
    mode_t stateMode;  // 0: no state file yet
    bool accountNamed;
    bool stateNamed;
};

void PrintTo(const ExposureCase& exposure, std::ostream* out) {
    *out << exposure.name;
}

class ExposedFiles : public test::HeadlessFixture,
                     public testing::WithParamInterface<ExposureCase> {};

TEST_P(ExposedFiles, AreNamedOnceOnStandardErrorAndTheRunGoesOn) {
    const ExposureCase& c = GetParam();
    writeAccounts("li|pw2|office.example.org|192.0.2.20\r\n", {"li", "pw2"});
    provide(test::httpReply(200, "203.0.113.7\n"));
    ASSERT_EQ(::chmod(accountFile().c_str(), c.accountMode), 0);
    if (c.stateMode != 0) {
        test::writeFileBytes(stateFile(), "quorvel-state 2\n");
        ASSERT_EQ(::chmod(stateFile().c_str(), c.stateMode), 0);
    }

    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_.size(), 1u);
    EXPECT_EQ(output_.lines, std::vector<Text>{"office.example.org 更新成功!"});
    if (!c.accountNamed && !c.stateNamed) {
        EXPECT_TRUE(output_.errors.empty());
    } else {
        ASSERT_EQ(output_.errors.size(), 1u);
        const Text named = c.accountNamed && c.stateNamed ? accountFile() + " 和 " + stateFile()
                           : c.accountNamed               ? accountFile()
                                                          : stateFile();
        EXPECT_EQ(output_.errors[0],
                  "警告: 其他用户可以读取或修改 " + named +
                      " (帐号文件中有密码), 请执行 chmod 600 使其只有所有者可以读写");
    }
    // The run's save leaves the state file to its owner: the next run warns of it no more.
    struct stat state {};
    ASSERT_EQ(::stat(stateFile().c_str(), &state), 0);
    EXPECT_EQ(state.st_mode & 07777, 0600u);
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(output_.errors.size(), c.accountNamed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExposedFiles,
    testing::Values(ExposureCase{"BothOwnerOnly", 0600, 0600, false, false},
                    ExposureCase{"NoStateFileYet", 0600, 0, false, false},
                    ExposureCase{"AccountFileReadableByAll", 0644, 0600, true, false},
                    ExposureCase{"AccountFileWritableByTheGroup", 0620, 0, true, false},
                    ExposureCase{"StateFileWritableByTheGroup", 0600, 0664, false, true},
                    ExposureCase{"Both", 0644, 0664, true, true},
                    ExposureCase{"ReadOnlyForAll", 0444, 0600, true, false}),
    [](const testing::TestParamInfo<ExposureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
