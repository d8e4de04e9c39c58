// The claim on an account file, in one process: a second claim of the same file, by any of its
// paths, fails and calls the holder forward; other files, and the file once released, are free;
// nothing is made beside the file; the claim's folder is the user's alone, and what another user
// planted there or in its place blocks no window; the lock's name and state as the account
// commands see them without the toolkit.
#include "ui/linux/account_file_claim.h"

#include <QCryptographicHash>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/window_claim_files.h"
#include "support/hang_limit.h"
#include "support/linux/file_owners.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::kNobody;

using test::kLimitMs;

namespace fs = std::filesystem;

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

// The account commands, which link no toolkit, find the window's lock by the same name and see it
// held exactly while a live claim holds it; a lock file that a killed window left is held by no
// one.
TEST(AccountFileClaim, TheCommandsSeeTheLockHeldExactlyWhileTheClaimIs) {
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    AccountFileClaim holder(path);
    const std::string lock = windowClaimKey(windowClaimFolder(), path) + ".lock";
    EXPECT_EQ(QString::fromStdString(lock), holder.key() + ".lock");
    EXPECT_FALSE(windowClaimLockHeld(lock));
    ASSERT_TRUE(holder.claim());
    EXPECT_TRUE(windowClaimLockHeld(lock));
    EXPECT_TRUE(holder.claim()) << "the look takes nothing from the holder";
    holder.release();
    EXPECT_FALSE(windowClaimLockHeld(lock));
    // What a killed window leaves: the file, with no process that holds its lock. (The program as
    // a process meets a really killed window in its own test.)
    test::writeFileBytes(lock, "12345\nquorvel\nhost\n");
    EXPECT_FALSE(windowClaimLockHeld(lock));
    fs::remove(lock);
}

// The key's digest, made without the toolkit, is the SHA-256 that the toolkit computes, at every
// length around a block's edges.
TEST(AccountFileClaim, TheDigestOfTheKeyIsSha256) {
    std::vector<std::string> inputs = {"", "abc", "/home/\xD3\xC3\xBB\xA7/peizhi.ini"};
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 200u}) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
            bytes.push_back(static_cast<char>(i * 37 + 11));
        }
        inputs.push_back(bytes);
    }
    for (const std::string& input : inputs) {
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray(input.data(), static_cast<qsizetype>(input.size())),
                                     QCryptographicHash::Sha256)
                .toHex();
        EXPECT_EQ(sha256Hex(input), expected.toStdString()) << input.size() << " bytes";
    }
}

// The temporary folder and $XDG_RUNTIME_DIR as a test sets them, restored afterwards.
class ClaimEnvironment {
  public:
    ClaimEnvironment(const std::string& temporary, const std::optional<std::string>& runtime)
        : temporary_(saved("TMPDIR")), runtime_(saved("XDG_RUNTIME_DIR")) {
        qputenv("TMPDIR", QByteArray::fromStdString(temporary));
        if (runtime) {
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(*runtime));
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    ~ClaimEnvironment() {
        restore("TMPDIR", temporary_);
        restore("XDG_RUNTIME_DIR", runtime_);
    }
    ClaimEnvironment(const ClaimEnvironment&) = delete;
    ClaimEnvironment& operator=(const ClaimEnvironment&) = delete;

  private:
    static std::optional<QByteArray> saved(const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    std::optional<QByteArray> temporary_;
    std::optional<QByteArray> runtime_;
};

// The user's own folder for the claim in the temporary folder `dir`.
std::string ownFolderIn(const test::TempDir& dir) {
    return dir.file("quorvel-" + std::to_string(::geteuid()));
}

// Where another user plants: the temporary folder, the user's own folder's path in it, the
// account file's path, and a lock that the planter holds.
struct Plot {
    const test::TempDir& temporary;
    std::string own;
    std::string accountFile;
    std::unique_ptr<QLockFile>& held;
};

struct PlantedCase {
    const char* name;
    bool needsRoot;  // to give a file to another user
    // Puts what another user left in or at the folder's place; gives the problem the claim
    // tells of.
    std::function<std::string(const Plot& plot)> plant;
};

void PrintTo(const PlantedCase& planted, std::ostream* out) {
    *out << planted.name;
}

class PlantedTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedTest, BlocksNoWindowAndTheClaimSaysWhy) {
    if (GetParam().needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    test::TempDir temporary;
    test::TempDir files;
    const ClaimEnvironment environment(temporary.path(), std::nullopt);
    std::unique_ptr<QLockFile> held;
    const std::string accountFile = files.file("peizhi.ini");
    const std::string problem =
        GetParam().plant(Plot{temporary, ownFolderIn(temporary), accountFile, held});
    const auto entries = [&temporary] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(temporary.path())) {
            names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> planted = entries();

    AccountFileClaim claim(accountFile);
    EXPECT_TRUE(claim.claim());
    EXPECT_EQ(claim.problem(), problem);
    AccountFileClaim later(accountFile);
    EXPECT_TRUE(later.claim());
    EXPECT_EQ(later.problem(), problem);
    EXPECT_EQ(entries(), planted);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedTest,
    testing::Values(PlantedCase{"AFolderOfAnotherUser", true,
                                [](const Plot& plot) {
                                    fs::create_directory(plot.own);
                                    ::chmod(plot.own.c_str(), 0700);
                                    EXPECT_EQ(::chown(plot.own.c_str(), kNobody, kNobody), 0);
                                    return "文件夹 " + plot.own + " 属于其他用户";
                                }},
                    PlantedCase{"AFolderOthersMayWrite", false,
                                [](const Plot& plot) {
                                    fs::create_directory(plot.own);
                                    ::chmod(plot.own.c_str(), 0777);
                                    return "其他用户可以写入文件夹 " + plot.own;
                                }},
                    PlantedCase{"ALinkToAFolderOfTheUsersOwn", false,
                                [](const Plot& plot) {
                                    const std::string elsewhere = plot.temporary.file("elsewhere");
                                    fs::create_directory(elsewhere);
                                    ::chmod(elsewhere.c_str(), 0700);
                                    fs::create_directory_symlink(elsewhere, plot.own);
                                    return plot.own + " 是符号链接";
                                }},
                    PlantedCase{"AFile", false,
                                [](const Plot& plot) {
                                    test::writeFileBytes(plot.own, "");
                                    return plot.own + " 不是文件夹";
                                }},
                    PlantedCase{"ALockOfAnotherUser", true,
                                [](const Plot& plot) {
                                    // A live holder's lock in the user's own folder, given to
                                    // another user.
                                    const QString key = AccountFileClaim(plot.accountFile).key();
                                    plot.held = std::make_unique<QLockFile>(key + ".lock");
                                    EXPECT_TRUE(plot.held->tryLock(0));
                                    const std::string lock = key.toStdString() + ".lock";
                                    EXPECT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
                                    return "锁文件 " + lock + " 属于其他用户";
                                }}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

TEST(ClaimFolder, AMissingFolderIsMadeForTheUserAloneAndAnOpenRuntimeFolderIsPassedOver) {
    test::TempDir temporary;
    test::TempDir files;
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0777);
    const ClaimEnvironment environment(temporary.path(), runtime.path());
    AccountFileClaim claim(files.file("peizhi.ini"));
    EXPECT_TRUE(claim.claim());
    EXPECT_EQ(claim.problem(), "");
    const std::string own = ownFolderIn(temporary);
    EXPECT_TRUE(claim.key().startsWith(QString::fromStdString(own + "/")))
        << claim.key().toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_TRUE(fs::is_empty(runtime.path()));
}

TEST(ClaimFolder, ARuntimeFolderOfTheUsersAloneHoldsTheClaim) {
    test::TempDir temporary;
    test::TempDir files;
    test::TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    const ClaimEnvironment environment(temporary.path(), runtime.path());
    AccountFileClaim claim(files.file("peizhi.ini"));
    EXPECT_TRUE(claim.claim());
    EXPECT_EQ(claim.problem(), "");
    EXPECT_TRUE(claim.key().startsWith(QString::fromStdString(runtime.path() + "/")))
        << claim.key().toStdString();
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

}  // namespace
}  // namespace quorvel
