// Fingerprints of peizhi.ini as the load and the save record them, and the names of the backups
// that conversions made of it, through real files in a temporary folder.
#include "accounts/account_file_change.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "accounts/account_file.h"
#include "support/memory_account_list.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, with the path of a peizhi.ini inside it that starts out
// absent.
class AccountFileChangeTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string path = dir.file("peizhi.ini");
};

// Each case sets up the file, fingerprints it, clears it, sets it up again and compares. No file
// twice counts as the same content, but a folder twice does not.
TEST_F(AccountFileChangeTest, FingerprintsTellContentsApart) {
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> after;
        bool same;
    };
    // The bytes are captured by value, so each case's actions can run later, after the table is
    // built.
    const auto write = [this](const std::string& bytes) {
        return [this, bytes] { test::writeFileBytes(path, bytes); };
    };
    const auto remove = [this] { fs::remove(path); };
    const Case cases[] = {
        {"the same bytes", write("u|p|d|\r\n"), write("u|p|d|\r\n"), true},
        {"no file twice", remove, remove, true},
        {"an empty file twice", write(""), write(""), true},
        {"a row added", write("u|p|d|\r\n"), write("u|p|d|\r\nv|q|e|\r\n"), false},
        {"as many other bytes", write("u|p|d|\r\n"), write("v|p|d|\r\n"), false},
        {"bytes swapped", write("ab|p|d|\r\n"), write("ba|p|d|\r\n"), false},
        {"deleted", write("u|p|d|\r\n"), remove, false},
        {"put where there was none", remove, write("u|p|d|\r\n"), false},
        {"an empty file where there was none", remove, write(""), false},
        {"a zero byte put in", write("u|p|d|\r\n"), write(std::string("u|p\0d|\r\n", 8)), false},
        {"a folder twice", [this] { fs::create_directory(path); },
         [this] { fs::create_directory(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears what the last step left, a file or a folder, so each step starts from
        // nothing.
        fs::remove_all(path);
        c.before();
        const FileFingerprint first = fingerprintOfFile(path);
        fs::remove_all(path);
        c.after();
        EXPECT_EQ(sameContent(first, fingerprintOfFile(path)), c.same);
    }
}

TEST_F(AccountFileChangeTest, AFileOverTheReadLimitIsLikeNothing) {
    test::writeFileBytes(path, "u|p|d|\r\n");
    // This grows the 8-byte file to kReadLimit + 1 bytes, one past the limit.
    fs::resize_file(path, kReadLimit + 1);
    const FileFingerprint huge = fingerprintOfFile(path);
    EXPECT_EQ(huge.kind, FileFingerprint::Kind::Unreadable);
    // An unreadable fingerprint does not match even itself, so such a file never counts as
    // unchanged.
    EXPECT_FALSE(sameContent(huge, huge));
}

// The load records the bytes as they arrived, the save what it wrote: a converted file compares
// with its original until the save has replaced it.
TEST_F(AccountFileChangeTest, TheLoadAndTheSaveRecordWhatIsOnDisk) {
    // These are 18 bytes: the two-byte UTF-16LE mark, then eight two-byte units of the row. The
    // explicit length keeps the zero bytes that a C string would stop at.
    const std::string utf16(
        "\xFF\xFE"
        "u\0|\0p\0|\0d\0|\0\r\0\n\0",
        18);
    // One round uses a plain file and one a UTF-16 file. After the save, both hold the plain
    // bytes, and state.onDisk must follow them.
    for (const std::string& bytes : {std::string("u|p|d|\r\n"), utf16}) {
        SCOPED_TRACE(bytes.size());
        test::writeFileBytes(path, bytes);
        test::MemoryAccountList list;
        AccountFileState state = loadAccountFile(list, path);
        EXPECT_TRUE(sameContent(state.onDisk, fingerprintOfFile(path)));
        list.setRows({{"u", "p", "d", "", ""}, {"v", "q", "e", "", ""}});
        ASSERT_EQ(saveAccountFile(list, path, state), WriteFailure::None);
        EXPECT_EQ(test::readFileBytes(path), "u|p|d|\r\nv|q|e|\r\n");
        EXPECT_TRUE(sameContent(state.onDisk, fingerprintOfFile(path)));
        // Any backup the round left beside the file is removed, so the second round starts like
        // the first.
        fs::remove(path + ".bak");
    }
    fs::remove(path);
    test::MemoryAccountList list;
    EXPECT_EQ(loadAccountFile(list, path).onDisk.kind, FileFingerprint::Kind::Missing);
}

// Only the plain .bak and positive numbered backups without a leading zero count. The 1, 0, 03, -2
// and empty numbers and every other name are left out.
TEST_F(AccountFileChangeTest, TheBackupsAreThoseAConversionNamesAndNoOthers) {
    for (const char* name :
         {"peizhi.ini.bak", "peizhi.ini.2.bak", "peizhi.ini.11.bak", "peizhi.ini.3.bak",
          "peizhi.ini", "peizhi.ini.1.bak", "peizhi.ini.0.bak", "peizhi.ini.03.bak",
          "peizhi.ini.-2.bak", "peizhi.ini..bak", "peizhi.inibak", "peizhi.ini.bak.old",
          "peizhi.ini.quorvel-save-1-0", "other.ini.bak", "apeizhi.ini.bak"}) {
        test::writeFileBytes(dir.file(name), "u|p|d|\r\n");
    }
    // The expected order is numeric, so 11 comes after 3, and the plain .bak comes first.
    EXPECT_EQ(conversionBackupsOf(path),
              (std::vector<Text>{dir.file("peizhi.ini.bak"), dir.file("peizhi.ini.2.bak"),
                                 dir.file("peizhi.ini.3.bak"), dir.file("peizhi.ini.11.bak")}));
    // The backups of a path are those of that name alone.
    EXPECT_EQ(conversionBackupsOf(dir.file("other.ini")),
              (std::vector<Text>{dir.file("other.ini.bak")}));
    // A path in a folder that does not exist gives an empty list rather than a failure.
    EXPECT_TRUE(
        conversionBackupsOf((fs::path(dir.file("missing")) / "peizhi.ini").string()).empty());
}

}  // namespace
}  // namespace quorvel
