// The claim on an account file, in one process: a second claim of the same file, by any of its
// paths, fails and calls the holder forward; other files, and the file once released, are free;
// nothing is made beside the file.
#include "ui/linux/account_file_claim.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr int kLimitMs = 30000;  // turns a hang into a failure; never decides a pass

struct PathCase {
    const char* name;
    // The second path of the first one's file, made in the folder (folder/peizhi.ini is the first).
    std::function<std::string(const test::TempDir& dir)> otherPath;
};

void PrintTo(const PathCase& pathCase, std::ostream* out) {
    *out << pathCase.name;
}

class SameFileTest : public testing::TestWithParam<PathCase> {};

TEST_P(SameFileTest, ASecondClaimFailsAndCallsTheHolderForward) {
    test::TempDir dir;
    fs::create_directory(dir.file("folder"));
    const std::string path = dir.file("folder") + "/peizhi.ini";
    test::writeFileBytes(path, "u|p|d|\r\n");
    AccountFileClaim holder(path);
    int calls = 0;
    holder.onAskedToShow([&calls] { ++calls; });
    ASSERT_TRUE(holder.claim());

    AccountFileClaim later(GetParam().otherPath(dir));
    EXPECT_EQ(later.key(), holder.key());
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls > 0; }, kLimitMs));
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SameFileTest,
    testing::Values(
        PathCase{"SamePath",
                 [](const test::TempDir& d) { return d.file("folder") + "/peizhi.ini"; }},
        PathCase{
            "WithDotSegments",
            [](const test::TempDir& d) { return d.path() + "/./folder/../folder/peizhi.ini"; }},
        PathCase{"ThroughALinkedFolder",
                 [](const test::TempDir& d) {
                     fs::create_directory_symlink(d.file("folder"), d.file("link"));
                     return d.file("link") + "/peizhi.ini";
                 }},
        PathCase{"ThroughALinkToTheFile",
                 [](const test::TempDir& d) {
                     fs::create_symlink(d.file("folder") + "/peizhi.ini", d.file("other.ini"));
                     return d.file("other.ini");
                 }}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(AccountFileClaim, AFileThatDoesNotExistYetIsClaimedByItsPath) {
    test::TempDir dir;
    AccountFileClaim holder(dir.file("peizhi.ini"));
    ASSERT_TRUE(holder.claim());
    AccountFileClaim later(dir.path() + "/../" + fs::path(dir.path()).filename().string() +
                           "/peizhi.ini");
    EXPECT_FALSE(later.claim());
}

TEST(AccountFileClaim, OtherFilesAreFreeAndAReleasedFileIsFreeAgain) {
    test::TempDir dir;
    AccountFileClaim first(dir.file("peizhi.ini"));
    AccountFileClaim other(dir.file("other.ini"));
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(other.claim());
    EXPECT_NE(first.key(), other.key());
    first.release();
    AccountFileClaim later(dir.file("peizhi.ini"));
    EXPECT_TRUE(later.claim());
}

TEST(AccountFileClaim, LeavesTheFilesFolderAsItWasAndLivesInTheRuntimeFolder) {
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    test::writeFileBytes(path, "u|p|d|\r\n");
    ::chmod(dir.path().c_str(), 0555);  // a folder that may not take a file beside peizhi.ini
    AccountFileClaim holder(path);
    ASSERT_TRUE(holder.claim());
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(holder.key().startsWith(AccountFileClaim::runtimeFolder() + "/"))
        << holder.key().toStdString();
    EXPECT_TRUE(fs::exists(holder.key().toStdString() + ".lock"));
    holder.release();
    EXPECT_FALSE(fs::exists(holder.key().toStdString() + ".lock"));
}

}  // namespace
}  // namespace quorvel
