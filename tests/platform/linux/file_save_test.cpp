// Saves on a real file system as to who may read the result: the owner alone, whatever the mode
// before, the owner kept when root saves; links that lead to a file and links that lead nowhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/file_system.h"
#include "support/linux/file_owners.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::kNobody;
using test::kNoGroup;
using test::modeOf;
using test::statOf;

namespace fs = std::filesystem;

// The save as the user nobody, in a child process: gives its outcome (Other when the child could
// not become that user).
WriteFailure saveAsNobody(const std::string& path, const Bytes& bytes) {
    // Forked so that dropping to nobody affects only the child; the test process stays root for
    // the checks that follow.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group must be changed first, because once the user id is nobody the process may no
        // longer change its group.
        if (::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(replaceFileContent(path, bytes)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 100 is reserved for a child that could not become nobody; any other exit code is
    // the save's outcome. WriteFailure values must therefore fit in an exit status and must not
    // equal 100.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) {
        return WriteFailure::Other;
    }
    return static_cast<WriteFailure>(WEXITSTATUS(status));
}

// Shorter than the old contents these tests write, so an in-place rewrite must also truncate the
// file for the exact-bytes checks to pass.
const Bytes kNewContent = textToBytes("new|content|here|\r\n");

struct ModeCase {
    mode_t before;
    // The folder is made 0555, so no copy can be created next to the file.
    bool folderTakesNoCopy;  // the save then rewrites the file in place
};

void PrintTo(const ModeCase& modeCase, std::ostream* out) {
    *out << std::oct << modeCase.before << (modeCase.folderTakesNoCopy ? " in place" : "");
}

// {0644, true} gives "Mode0644InPlace". Eight characters hold four octal digits and the
// terminating NUL.
std::string caseName(const testing::TestParamInfo<ModeCase>& info) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(info.param.before));
    return std::string("Mode") + octal + (info.param.folderTakesNoCopy ? "InPlace" : "ThroughCopy");
}

class OwnerOnlyTest : public testing::TestWithParam<ModeCase> {};

// The file belongs to nobody, who saves it, so that the folder's mode counts (root ignores it).
TEST_P(OwnerOnlyTest, ASaveLeavesTheFileToItsOwnerAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    test::writeFileBytes(path, "old|content|that|is|longer|than|the|new|one|\r\n");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), GetParam().before), 0);
    // The folder goes to nobody so that its mode governs nobody's save: 0755 lets nobody create a
    // copy, 0555 does not.
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), GetParam().folderTakesNoCopy ? 0555 : 0755), 0);

    EXPECT_EQ(saveAsNobody(path, kNewContent), WriteFailure::None);
    EXPECT_EQ(readWholeFile(path).bytes, kNewContent);
    // 0600 whatever the mode was before, including 0606 and 0666.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(statOf(path).st_uid, kNobody);
    // A single entry means no copy was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, OwnerOnlyTest,
                         testing::Values(ModeCase{0644, false}, ModeCase{0664, false},
                                         ModeCase{0640, false}, ModeCase{0666, false},
                                         ModeCase{0606, false}, ModeCase{0600, false},
                                         ModeCase{0644, true}, ModeCase{0664, true},
                                         ModeCase{0666, true}),
                         caseName);

TEST(OwnerOnly, RootSavingAUsersFileLeavesItThatUsersAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    test::TempDir dir;
    const std::string path = dir.file("quorvel-state.txt");
    test::writeFileBytes(path, "old\n");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ASSERT_EQ(replaceFileContent(path, kNewContent), WriteFailure::None);
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNoGroup);
    // The mask drops the file-type bits and keeps the permission bits.
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(readWholeFile(path).bytes, kNewContent);
}

struct LinkCase {
    const char* name;
    // Makes the link's target (or not) and gives the path the link names.
    std::function<std::string(const test::TempDir& dir)> makeTarget;
    WriteFailure expected;
};

void PrintTo(const LinkCase& linkCase, std::ostream* out) {
    *out << linkCase.name;
}

class LinkTest : public testing::TestWithParam<LinkCase> {};

// The same target is saved through each link name in turn. Each link is removed at the end of its
// turn, so the second name starts from the same folder, apart from the target's new content.
TEST_P(LinkTest, TheLinkStaysAndOnlyAnExistingFileBehindItIsSaved) {
    test::TempDir dir;
    const std::string target = GetParam().makeTarget(dir);
    for (const char* name : {"peizhi.ini", "quorvel-state.txt"}) {
        const std::string link = dir.file(name);
        fs::create_symlink(target, link);
        // Counted with the link in place, so the check below sees any copy the save leaves behind.
        const auto entriesBefore = std::distance(fs::directory_iterator(dir.path()), {});
        EXPECT_EQ(replaceFileContent(link, kNewContent), GetParam().expected) << name;
        EXPECT_TRUE(fs::is_symlink(link)) << name;
        EXPECT_EQ(fs::read_symlink(link).string(), target) << name;
        if (GetParam().expected == WriteFailure::None) {
            EXPECT_EQ(readWholeFile(target).bytes, kNewContent) << name;
            EXPECT_EQ(modeOf(target), 0600u) << name;
        } else {
            // A failed save creates nothing at the target: a missing target stays missing and a
            // loop stays a link.
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(target))) << name;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), entriesBefore) << name;
        fs::remove(link);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    testing::Values(LinkCase{"ToAFile",
                             [](const test::TempDir& d) {
                                 // Mode 0644 lets the 0600 check show that the save changed the
                                 // mode.
                                 test::writeFileBytes(d.file("real.ini"), "old");
                                 ::chmod(d.file("real.ini").c_str(), 0644);
                                 return d.file("real.ini");
                             },
                             WriteFailure::None},
                    LinkCase{"ToAMissingFile",
                             [](const test::TempDir& d) { return d.file("gone.ini"); },
                             WriteFailure::BrokenLink},
                    LinkCase{"IntoAMissingFolder",
                             [](const test::TempDir& d) { return d.file("gone") + "/peizhi.ini"; },
                             WriteFailure::BrokenLink},
                    LinkCase{"ToALoop",
                             [](const test::TempDir& d) {
                                 // A link to itself, whose resolution can never reach a file.
                                 fs::create_symlink(d.file("loop"), d.file("loop"));
                                 return d.file("loop");
                             },
                             WriteFailure::BrokenLink}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(OthersMayAccess, TellsWhetherAnyoneButTheOwnerMayReadOrWrite) {
    struct Case {
        mode_t mode;
        bool expected;
    };
    // Only read or write bits for the group or for others count: 0611, with execute bits alone,
    // gives false.
    const Case cases[] = {{0600, false}, {0400, false}, {0700, false}, {0644, true}, {0664, true},
                          {0640, true},  {0620, true},  {0604, true},  {0602, true}, {0611, false}};
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    test::writeFileBytes(path, "u|p|d|\r\n");
    const std::string link = dir.file("link.ini");
    fs::create_symlink(path, link);
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(othersMayAccess(path), c.expected) << std::oct << c.mode;
        // The answer through the link must match the target's in every case.
        EXPECT_EQ(othersMayAccess(link), c.expected) << "through a link " << std::oct << c.mode;
    }
    // A file that does not exist gives false.
    EXPECT_FALSE(othersMayAccess(dir.file("absent.ini")));
}

}  // namespace
}  // namespace quorvel
