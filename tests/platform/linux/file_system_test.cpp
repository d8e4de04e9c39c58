// Bounded reads, saves through a copy or in place, and deletes on a real file system.
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/linux/file_owners.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::modeOf;

namespace fs = std::filesystem;

// Runs the save in a child process shaped by `prepare`, and tells whether the save succeeded.
bool saveInChild(const std::string& path, const Bytes& bytes, void (*prepare)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        ::_exit(writeWholeFile(path, bytes) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::size_t filesIn(const std::string& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

class FileSystemTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string path = dir.file("peizhi.ini");
    const Bytes newContent = textToBytes("new|content|here|\r\n");
};

TEST_F(FileSystemTest, WritesExactBytesIntoANewFileReadableByItsOwnerOnly) {
    const Bytes bytes{'a', '\0', '\xFF', '\r', '\n'};
    ASSERT_TRUE(writeWholeFile(path, bytes));
    EXPECT_EQ(test::readFileBytes(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST_F(FileSystemTest, ReplacingLeavesAnExistingFileToItsOwnerOnly) {
    test::writeFileBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeWholeFile(path, newContent));
    EXPECT_EQ(readWholeFile(path).bytes, newContent);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(FileSystemTest, EmptyBytesGiveAZeroByteFile) {
    test::writeFileBytes(path, "old");
    ASSERT_TRUE(writeWholeFile(path, {}));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(FileSystemTest, AReadOnlyFileIsNotReplaced) {
    test::writeFileBytes(path, "old");
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(writeWholeFile(path, newContent));
    EXPECT_EQ(test::readFileBytes(path), "old");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

// Root may write anywhere, so a save in a folder without write permission runs as an unprivileged
// user when the test is root.
void asOrdinaryUser() {
    if (::geteuid() == 0 && ::setuid(65534) != 0) {
        ::_exit(2);
    }
}

// The file is root's, whose mode only root may change: the user's save still goes through.
TEST_F(FileSystemTest, AFolderThatCannotBeWrittenGetsItsWritableFileRewrittenInPlace) {
    test::writeFileBytes(path, "old|content|that|is|longer|than|the|new|one|\r\n");
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_TRUE(saveInChild(path, newContent, asOrdinaryUser));
    EXPECT_EQ(readWholeFile(path).bytes, newContent);
    EXPECT_EQ(modeOf(path), ::geteuid() == 0 ? 0666u : 0600u);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST_F(FileSystemTest, AFolderThatCannotBeWrittenKeepsAReadOnlyFileAndCreatesNone) {
    test::writeFileBytes(path, "old");
    ::chmod(path.c_str(), 0444);
    const std::string absent = dir.file("absent.ini");
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_FALSE(saveInChild(path, newContent, asOrdinaryUser));
    EXPECT_FALSE(saveInChild(absent, newContent, asOrdinaryUser));
    EXPECT_EQ(test::readFileBytes(path), "old");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST_F(FileSystemTest, ARewriteInPlaceThatCannotWriteEverythingKeepsThePreviousFile) {
    const std::string old = "old|content|kept|\r\n";
    test::writeFileBytes(path, old);
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    // A file size limit stops the save as a full disk would: before any old byte is overwritten.
    const bool saved = saveInChild(path, Bytes(1 << 20, 'x'), [] {
        asOrdinaryUser();
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::readFileBytes(path), old);
}

TEST_F(FileSystemTest, ASaveKilledHalfwayLeavesThePreviousFileAndNoCopy) {
    test::writeFileBytes(path, "old|content|kept|\r\n");
    // Passing the file size limit kills the saving process inside its write (SIGXFSZ), as a kill
    // or a logout would.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        writeWholeFile(path, Bytes(1 << 20, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(test::readFileBytes(path), "old|content|kept|\r\n");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

// A save that cannot name an unnamed copy, /proc being hidden, as in a container without it: the
// save then goes through a named copy. Needs root for a mount namespace of its own.
void withoutProc() {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/proc", "tmpfs", 0, nullptr) != 0) {
        ::_exit(3);
    }
}

TEST_F(FileSystemTest, WithoutProcTheSaveGoesThroughANamedCopy) {
    if (!saveInChild(path, {}, withoutProc)) {
        GTEST_SKIP() << "needs root, and mount namespaces, to hide /proc";
    }
    test::writeFileBytes(path, "old|content|kept|\r\n");
    EXPECT_TRUE(saveInChild(path, newContent, withoutProc));
    EXPECT_EQ(readWholeFile(path).bytes, newContent);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST_F(FileSystemTest, LeftoverCopiesAreRemovedUnlessASaveHoldsThem) {
    test::writeFileBytes(path, "u|p|d|\r\n");
    const std::string leftover = path + ".quorvel-save-Ab12Cd";
    const std::string inUse = path + ".quorvel-save-4711-0";
    const std::string others[] = {path + ".backup", dir.file("other.ini.quorvel-save-1")};
    for (const std::string& file : {leftover, inUse, others[0], others[1]}) {
        test::writeFileBytes(file, "x");
    }
    // A save of another instance holds its copy locked while it writes it.
    const int held = ::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    removeLeftoverCopies(path);
    ::close(held);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(inUse));
    EXPECT_TRUE(fs::exists(others[0]));
    EXPECT_TRUE(fs::exists(others[1]));
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(FileSystemTest, ReadsTellWhetherTheWholeFileWasRead) {
    struct Case {
        const char* name;
        std::string bytes;
        Bytes expected;
        bool complete;  // a zero unit, which no text holds, stops the read
    };
    const Case cases[] = {
        {"empty", "", {}, true},
        {"text", "a|b|c|\r\n", textToBytes("a|b|c|\r\n"), true},
        {"reads on past a lone zero byte", std::string("ab\0cd\0", 6),
         Bytes{'a', 'b', '\0', 'c', 'd', '\0'}, true},
        {"stops after the first zero unit", std::string("abc\0\0\0\0d", 8),
         Bytes{'a', 'b', 'c', '\0', '\0', '\0'}, false},
        {"a zero unit of UTF-16", std::string("a\0\0\0b\0", 6), Bytes{'a', '\0', '\0', '\0'},
         false},
    };
    for (const Case& c : cases) {
        test::writeFileBytes(path, c.bytes);
        const FileContent content = readWholeFile(path);
        EXPECT_EQ(content.complete, c.complete) << c.name;
        EXPECT_EQ(content.bytes, c.expected) << c.name;
    }
    EXPECT_TRUE(readWholeFile(dir.file("absent.ini")).complete);
}

TEST_F(FileSystemTest, AFileWithoutReadPermissionIsNotReadCompletely) {
    test::writeFileBytes(path, "u|p|d|\r\n");
    ::chmod(path.c_str(), 0200);
    const pid_t child = ::fork();
    if (child == 0) {
        asOrdinaryUser();
        const FileContent content = readWholeFile(path);
        ::_exit(!content.complete && content.bytes.empty() &&
                        content.systemReason == "Permission denied"
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(FileSystemTest, AFileWhoseReadFailsIsNotReadCompletely) {
    // A regular file to fstat whose first read fails with EIO: this process's memory at 0.
    fs::create_symlink("/proc/self/mem", path);
    const FileContent content = readWholeFile(path);
    EXPECT_FALSE(content.complete);
    EXPECT_EQ(content.systemReason, "Input/output error");
}

// The system's words for why a file was not read; none where the program stopped the read itself.
TEST_F(FileSystemTest, AFileThatIsNotReadSaysWhyInTheSystemsWords) {
    const std::string folder = dir.file("folder.ini");
    fs::create_directory(folder);
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero.ini");
    test::writeFileBytes(zero, std::string("ab\0\0", 4));
    const struct {
        std::string path;
        bool complete;
        Text reason;
    } cases[] = {
        {folder, false, "Is a directory"},
        {fifo, false, "不是普通文件"},
        {zero, false, ""},
        {dir.file("absent.ini"), true, ""},
    };
    for (const auto& c : cases) {
        const FileContent content = readWholeFile(c.path);
        EXPECT_EQ(content.complete, c.complete) << c.path;
        EXPECT_EQ(content.systemReason, c.reason) << c.path;
    }
}

// The size decides before the first byte is read: a sparse file of 70 MB, whose bytes are only
// its first line and holes, is refused just as a written one would be, and nothing of it is kept.
TEST_F(FileSystemTest, AFileLargerThanTheLimitIsRefusedByItsSizeUnread) {
    const std::string line = "u|p|d|\r\n";
    struct Case {
        const char* name;
        std::size_t size;  // the file's size: the line, then a hole up to it
        std::size_t limit;
        bool tooLarge;
    };
    const Case cases[] = {
        {"a file as large as the limit", line.size(), line.size(), false},
        {"one byte over the limit", line.size() + 1, line.size(), true},
        {"a sparse 70 MB file over the read limit", std::size_t{70} << 20, kReadLimit, true},
        {"a sparse file just over the read limit", kReadLimit + 1, kReadLimit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFileBytes(path, line);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.size)), 0);
        const FileContent content = readWholeFile(path, c.limit);
        EXPECT_EQ(content.tooLarge, c.tooLarge);
        EXPECT_EQ(content.complete, !c.tooLarge);
        // Within the limit the line is read (the hole after it is a zero unit, where the text
        // ends); over it, not a byte.
        EXPECT_EQ(content.bytes, c.tooLarge ? Bytes{} : textToBytes(line));
    }
}

TEST_F(FileSystemTest, DeletingFollowsTheSavesRule) {
    test::writeFileBytes(path, "old");
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(deleteFile(path));
    EXPECT_TRUE(fs::exists(path));
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(deleteFile(fifo));
    EXPECT_TRUE(fs::exists(fifo));
    ::chmod(path.c_str(), 0644);
    EXPECT_TRUE(deleteFile(path));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileSystemTest, AWriteThatFailsHalfwayKeepsThePreviousFile) {
    test::writeFileBytes(path, "old|content|kept|\r\n");
    const Bytes large(1 << 20, 'x');
    // A file size limit makes the write fail after the first bytes, as a full disk would.
    const bool saved = saveInChild(path, large, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::readFileBytes(path), "old|content|kept|\r\n");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST_F(FileSystemTest, ALinkIsFollowedAndKept) {
    const std::string target = dir.file("real.ini");
    test::writeFileBytes(target, "old");
    fs::create_symlink(target, path);
    ASSERT_TRUE(writeWholeFile(path, newContent));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readWholeFile(target).bytes, newContent);
}

TEST_F(FileSystemTest, MissingFilesReadEmptyAndDeleteReportsFailure) {
    EXPECT_TRUE(readWholeFile(path).bytes.empty());
    EXPECT_FALSE(deleteFile(path));
    test::writeFileBytes(path, "x");
    EXPECT_TRUE(deleteFile(path));
    EXPECT_FALSE(fs::exists(path));
}

TEST(DirectoryOf, CutsBeforeTheLastSeparator) {
    EXPECT_EQ(directoryOf("/opt/quorvel/quorvel"), "/opt/quorvel");
    EXPECT_EQ(directoryOf("/quorvel"), "");
    EXPECT_EQ(directoryOf("/\xD3\xC3/quorvel"), "/\xD3\xC3");
}

TEST(RunDirectory, IsTheFolderOfTheRunningExecutable) {
    EXPECT_EQ(fs::path(runDirectory()), fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace quorvel
