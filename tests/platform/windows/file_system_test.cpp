// File access on Windows: the executable's directory with GBK names, reads that keep writers out
// and say whether they read the whole file, saves that keep the old file whenever they cannot
// complete and keep the attributes of the file they replace, and deletes that follow the saves'
// rule.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

// A GBK character whose second byte is 0x5C, the byte of the backslash.
constexpr char kTrailBackslash[] = "\x95\x5C";

// Counts the entries of a folder, subfolders included. It gives 0 when the search cannot start,
// for example when the folder does not exist.
std::size_t filesIn(const std::string& dir) {
    std::size_t count = 0;
    WIN32_FIND_DATAA entry;
    // The pattern `dir + "\\*"` matches every entry in the folder, files and folders alike.
    const HANDLE search = ::FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        const std::string name = entry.cFileName;
        // Only the two pseudo-entries are skipped, so a subfolder counts as one. That is why
        // AFailedSaveSaysWhy expects 2: the saved file and its folder in the way.
        count += name != "." && name != ".." ? 1 : 0;
    } while (::FindNextFileA(search, &entry));
    ::FindClose(search);
    return count;
}

// Another process's hold on a file, as CreateFileA gives it.
class OpenedElsewhere {
  public:
    // Opens only a file that already exists (OPEN_EXISTING). While the object lives, the share
    // mask decides which other opens Windows still allows on the file.
    OpenedElsewhere(const std::string& path, DWORD access, DWORD share)
        : handle_(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    // The hold ends with the object, so tests scope it to a block or to one pass of a loop.
    ~OpenedElsewhere() { ::CloseHandle(handle_); }
    // Copying is deleted so that the handle is closed by one object only.
    OpenedElsewhere(const OpenedElsewhere&) = delete;
    OpenedElsewhere& operator=(const OpenedElsewhere&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

// A second byte equal to 0x5C inside a two-byte character must not count as a separator. For
// "C:\\tools\\a" + trail + "b.exe" the cut falls at "C:\\tools", not after the character. A path
// without any backslash gives "", and a file at a drive's root gives "C:" with no separator.
TEST(DirectoryOf, CutsAtTheLastBackslashThatIsNoPartOfACharacter) {
    const std::string trail = kTrailBackslash;
    const struct {
        std::string path, directory;
    } cases[] = {
        {"C:\\Program Files\\Quorvel\\quorvel.exe", "C:\\Program Files\\Quorvel"},
        {"C:\\quorvel.exe", "C:"},
        {"quorvel.exe", ""},
        {"C:\\账户\\quorvel.exe", "C:\\账户"},
        {"C:\\a" + trail + "\\quorvel.exe", "C:\\a" + trail},
        {"C:\\tools\\a" + trail + "b.exe", "C:\\tools"},
        {"C:\\" + trail + trail + "quorvel.exe", "C:"},
        // A lead byte at the very end has no second byte to pair with.
        {"C:\\dir\\\x95", "C:\\dir"},
    };
    // SCOPED_TRACE names the path of the case in any failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(directoryOf(c.path), c.directory);
    }
}

TEST(RunDirectory, IsTheFolderOfThisProgramWithoutATrailingSeparator) {
    char path[MAX_PATH];
    // With a null module, GetModuleFileNameA gives this executable's full path. `n` is its length
    // without the terminating zero.
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string directory = runDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_NE(directory.back(), '\\');
    // The program's own file lies directly in it.
    const std::string name = std::string(path, n).substr(directory.size() + 1);
    EXPECT_EQ(std::string(path, n), directory + "\\" + name);
    EXPECT_EQ(name.find('\\'), std::string::npos);
}

TEST(CurrentDirectory, TakesAFolderAndTheRootOfADrive) {
    // The old current directory is kept so the end of the test can restore it for the tests that
    // follow.
    char previous[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    test::TempDir dir;
    char current[MAX_PATH];
    ASSERT_TRUE(setCurrentDirectory(dir.path()));
    ::GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(::GetFileAttributesA(current), ::GetFileAttributesA(dir.path().c_str()));
    // Compared without regard to case, as Windows compares path names.
    EXPECT_EQ(::lstrcmpiA(current, dir.path().c_str()), 0);
    // "C:" alone names the drive's remembered folder in Windows. Expecting "C:\\" shows that
    // setCurrentDirectory lands on the root of the drive.
    ASSERT_TRUE(setCurrentDirectory("C:"));
    ::GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_STREQ(current, "C:\\");
    ::SetCurrentDirectoryA(previous);
}

// Each test gets a fresh temporary folder. `dir` is declared before `path`, so `dir.path()` is
// ready when `path` is built. The file at `path` does not exist until a test writes it.
class FileSystemTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string path = dir.path() + "\\peizhi.ini";
    const Bytes newContent = textToBytes("new|content|here|\r\n");
};

TEST_F(FileSystemTest, WritesAndReadsExactBytes) {
    // 300000 bytes of 0x81 added to 3 << 20 = 3145728 'x' bytes make 3445728 bytes, so both high
    // bytes and a size past a megabyte are covered.
    const std::string large(300000, '\x81');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"line ends, a zero byte and high bytes", std::string("a\0\xFF\r\n\xD3\xC3", 7)},
        {"empty", ""},
        {"larger than a megabyte", std::string(3 << 20, 'x') + large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        // Every case writes the same path, so each save replaces the previous case's file.
        ASSERT_TRUE(writeWholeFile(path, bytes));
        EXPECT_TRUE(readWholeFile(path).complete);
        EXPECT_EQ(test::readFileBytes(path), c.bytes);
        // A count of 1 shows that the save's temporary copy is gone once the save has replaced the
        // file.
        EXPECT_EQ(filesIn(dir.path()), 1u) << "no temporary file stays behind";
    }
}

TEST_F(FileSystemTest, AFolderAndFileWithGbkNamesAreReadAndWritten) {
    // The folder's last character carries the 0x5C byte, right before the real separator that
    // comes next.
    const std::string folder = dir.path() + "\\账户" + kTrailBackslash;
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::string file = folder + "\\peizhi.ini";
    ASSERT_TRUE(writeWholeFile(file, newContent));
    EXPECT_EQ(readWholeFile(file).bytes, newContent);
    // Removes the file and the folder before the fixture's folder goes away.
    EXPECT_TRUE(deleteFile(file));
    EXPECT_TRUE(::RemoveDirectoryA(folder.c_str()));
}

TEST_F(FileSystemTest, ASaveThatCannotReplaceTheFileKeepsItsContent) {
    test::writeFileBytes(path, "old|content|kept|\r\n");
    const struct {
        const char* name;
        DWORD access;
        DWORD share;
        bool readOnly;
    } cases[] = {
        {"read-only file", 0, 0, true},
        {"held open for writing by another process", GENERIC_WRITE, FILE_SHARE_READ, false},
        {"held open for reading without sharing", GENERIC_READ, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnly) {
            // The read-only mark is cleared again right after, so the next cases can open the
            // file.
            ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
            EXPECT_FALSE(writeWholeFile(path, newContent));
            ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
        } else {
            // One hold writes while sharing reading, the other reads and shares nothing. Either is
            // expected to block the save. Each hold ends with the else block.
            const OpenedElsewhere holder(path, c.access, c.share);
            ASSERT_TRUE(holder.valid());
            EXPECT_FALSE(writeWholeFile(path, newContent));
        }
        // The old content and a single entry mean that neither the file nor a temporary copy was
        // changed or left behind.
        EXPECT_EQ(test::readFileBytes(path), "old|content|kept|\r\n");
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
}

TEST_F(FileSystemTest, ASaveIntoAMissingFolderFails) {
    EXPECT_FALSE(writeWholeFile(dir.path() + "\\missing\\peizhi.ini", newContent));
    // Nothing is created in the fixture's folder, which the test never wrote to.
    EXPECT_EQ(filesIn(dir.path()), 0u);
}

TEST_F(FileSystemTest, AReadGivesNothingWhileAnotherProcessMayWriteAndSaysSo) {
    test::writeFileBytes(path, "content");
    {
        // The writer shares both reading and writing. The read could open the file, yet it returns
        // no bytes and reports itself incomplete.
        const OpenedElsewhere writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer.valid());
        const FileContent content = readWholeFile(path);
        EXPECT_TRUE(content.bytes.empty());
        EXPECT_FALSE(content.complete);
        EXPECT_FALSE(content.systemReason.empty());  // the system's words for the sharing
    }
    {
        // Other readers are welcome.
        const OpenedElsewhere reader(path, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(reader.valid());
        const FileContent content = readWholeFile(path);
        EXPECT_EQ(bytesToText(content.bytes), "content");
        EXPECT_TRUE(content.complete);
        EXPECT_EQ(content.systemReason, "");
    }
    // A missing file reads as complete and empty with no reason. This sets it apart from a refused
    // read.
    const FileContent absent = readWholeFile(dir.path() + "\\absent.ini");
    EXPECT_TRUE(absent.bytes.empty());
    EXPECT_TRUE(absent.complete);
    EXPECT_EQ(absent.systemReason, "");
    // Windows tells a folder opened as a file only as a denied access: the read names it.
    const std::string folder = dir.path() + "\\folder.ini";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const FileContent ofFolder = readWholeFile(folder);
    EXPECT_FALSE(ofFolder.complete);
    // The reason given for a folder comes from the read itself, not from the system's words for a
    // denied access.
    EXPECT_EQ(ofFolder.systemReason, "是一个文件夹");
}

// Only two zero bytes that fill one aligned 16-bit unit end the read. In "ab\0\0cd" they sit at
// offsets 2 and 3, so 4 bytes are kept and the read is incomplete. In "a\0\0b" they fall in units
// (a,\0) and (\0,b), so the whole file is kept.
TEST_F(FileSystemTest, AReadStopsAfterTheFirstZeroCodeUnitWhichNoTextHolds) {
    const struct {
        std::string file, read;
        bool complete;
    } cases[] = {
        {std::string("ab\0\0cd", 6), std::string("ab\0\0", 4), false},
        // A zero byte alone, or two that straddle a code unit, end nothing: UTF-16 holds them.
        {std::string("ab\0cd", 5), std::string("ab\0cd", 5), true},
        {std::string("a\0\0b", 4), std::string("a\0\0b", 4), true},
    };
    for (const auto& c : cases) {
        test::writeFileBytes(path, c.file);
        const FileContent content = readWholeFile(path);
        EXPECT_EQ(std::string(content.bytes.begin(), content.bytes.end()), c.read);
        EXPECT_EQ(content.complete, c.complete);
    }
}

TEST_F(FileSystemTest, ReadOnlyOrHeldFilesAreNotDeleted) {
    test::writeFileBytes(path, "x");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(deleteFile(path));
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    {
        // FILE_SHARE_DELETE would let Windows itself delete the file. deleteFile is still expected
        // to refuse while another handle is open.
        const OpenedElsewhere holder(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
        ASSERT_TRUE(holder.valid());
        EXPECT_FALSE(deleteFile(path));
    }
    // Both refused deletes leave the content untouched.
    EXPECT_EQ(test::readFileBytes(path), "x");
}

TEST_F(FileSystemTest, LeftoverCopiesAreRemovedUnlessASaveHoldsThem) {
    test::writeFileBytes(path, "u|p|d|\r\n");
    // The two copies follow the save's naming pattern and differ only in their numbers; ".backup"
    // does not follow it.
    const std::string leftover = path + ".quorvel-save-12-1";
    const std::string inUse = path + ".quorvel-save-34-1";
    const std::string other = path + ".backup";
    for (const std::string& file : {leftover, inUse, other}) {
        test::writeFileBytes(file, "x");
    }
    {
        // A save of another instance holds its copy open, shared with nobody, while it writes it.
        const OpenedElsewhere saving(inUse, GENERIC_WRITE, 0);
        ASSERT_TRUE(saving.valid());
        removeLeftoverCopies(path);
    }
    // INVALID_FILE_ATTRIBUTES means the file no longer exists.
    EXPECT_EQ(::GetFileAttributesA(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesA(inUse.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSystemTest, AFailedSaveSaysWhy) {
    // A folder given a file's name is the target for the NotAFile case.
    const std::string folderInTheWay = dir.path() + "\\folder.ini";
    ASSERT_TRUE(::CreateDirectoryA(folderInTheWay.c_str(), nullptr));
    test::writeFileBytes(path, "old|content|kept|\r\n");
    const struct {
        const char* name;
        std::string target;
        bool readOnly;
        bool heldWithoutSharing;
        WriteFailure failure;
    } cases[] = {
        {"read-only file", path, true, false, WriteFailure::ReadOnly},
        {"a folder", folderInTheWay, false, false, WriteFailure::NotAFile},
        {"held open by another program", path, false, true, WriteFailure::Other},
        {"a missing folder", dir.path() + "\\missing\\peizhi.ini", false, false,
         WriteFailure::Other},
        {"a file that may be replaced", path, false, false, WriteFailure::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnly) {
            ASSERT_TRUE(::SetFileAttributesA(c.target.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        // The holder is optional and lasts to the end of the pass, covering both calls below.
        std::unique_ptr<OpenedElsewhere> holder;
        if (c.heldWithoutSharing) {
            holder = std::make_unique<OpenedElsewhere>(c.target, GENERIC_READ, 0);
            ASSERT_TRUE(holder->valid());
        }
        // saveWouldSucceed must agree with the real save: true exactly when it gives
        // WriteFailure::None.
        EXPECT_EQ(saveWouldSucceed(c.target), c.failure == WriteFailure::None);
        EXPECT_EQ(replaceFileContent(c.target, newContent), c.failure);
        ::SetFileAttributesA(c.target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_EQ(test::readFileBytes(path), bytesToText(newContent)) << "only the last case wrote";
    // Two entries: peizhi.ini and folder.ini.
    EXPECT_EQ(filesIn(dir.path()), 2u) << "no copy or probe stays behind";
}

TEST_F(FileSystemTest, WhetherANewFileCouldBeSavedIsFoundByMakingOne) {
    const std::string missing = dir.path() + "\\missing";
    // At this point the file does not exist. The answer comes from creating a file in the folder,
    // and the count below shows that no trial file stays.
    EXPECT_TRUE(saveWouldSucceed(path));
    EXPECT_TRUE(mayCreateFilesIn(dir.path()));
    EXPECT_FALSE(saveWouldSucceed(missing + "\\peizhi.ini"));
    EXPECT_FALSE(mayCreateFilesIn(missing));
    EXPECT_EQ(filesIn(dir.path()), 0u) << "the tries leave nothing behind";
    EXPECT_FALSE(pathExists(path));
    EXPECT_FALSE(pathExists(missing));
    // pathExists is also true for a folder.
    EXPECT_TRUE(pathExists(dir.path()));
    test::writeFileBytes(path, "x");
    EXPECT_TRUE(pathExists(path));
}

// Wine: ReplaceFileW hands the replaced file's attributes to nothing (measured with Wine 8.0: a
// hidden file replaced by a plain one is plain), so the save's copy carries them from the start.
// The cases are those that Wine's file system keeps at all (not NOT_CONTENT_INDEXED).
TEST_F(FileSystemTest, AReplacedFileKeepsItsAttributes) {
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it gets a case of its own.
    const DWORD cases[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_NORMAL};
    for (const DWORD attributes : cases) {
        SCOPED_TRACE(attributes);
        test::writeFileBytes(path, "old|content|here|\r\n");
        ASSERT_TRUE(::SetFileAttributesA(path.c_str(), attributes));
        // The comparison after the save uses what was read back, since the file system may add
        // flags such as ARCHIVE.
        const DWORD before = ::GetFileAttributesA(path.c_str());
        // What the file system keeps of them (Wine adds ARCHIVE to every file).
        ASSERT_EQ(before & attributes, attributes == FILE_ATTRIBUTE_NORMAL ? 0 : attributes);
        ASSERT_EQ(replaceFileContent(path, newContent), WriteFailure::None);
        // The saved file must carry exactly the attributes the old file had.
        EXPECT_EQ(::GetFileAttributesA(path.c_str()), before);
        EXPECT_EQ(test::readFileBytes(path), bytesToText(newContent));
        EXPECT_EQ(filesIn(dir.path()), 1u);
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
    }
}

TEST_F(FileSystemTest, DeleteSaysWhetherTheFileWent) {
    test::writeFileBytes(path, "x");
    EXPECT_TRUE(deleteFile(path));
    EXPECT_EQ(::GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // A second delete of a file that is already gone is expected to return false.
    EXPECT_FALSE(deleteFile(path));
}

}  // namespace
}  // namespace quorvel
