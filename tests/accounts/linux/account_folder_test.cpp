// Where peizhi.ini lives on Linux: beside a portable copy of the program, in the user's settings
// folder for an installed one. Real folders in a temporary folder, with the environment set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "accounts/account_file.h"
#include "support/linux/file_owners.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::modeOf;

namespace fs = std::filesystem;

// Sets an environment variable for the test's duration, or removes it, and restores it after.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class AccountFolderTest : public ::testing::Test {
  protected:
    // A program folder in which no file can be created; the mode holds for root too.
    std::string closedFolder(const char* name) {
        const std::string folder = dir.file(name);
        fs::create_directory(folder);
        ::chmod(folder.c_str(), 0555);
        return folder;
    }

    test::TempDir dir;
    std::string home = dir.file("home");
    std::string configHome = dir.file("config");
    std::string settings = configHome + "/quorvel";
};

// A portable copy keeps its files beside itself wherever it is, and never makes a settings folder.
TEST_F(AccountFolderTest, APortableCopyKeepsItsFilesBesideItself) {
    ScopedVariable config("XDG_CONFIG_HOME", configHome);
    const std::string program = dir.file("program");
    fs::create_directory(program);
    for (const std::string& folder : {program, closedFolder("closed"), std::string("/usr/bin")}) {
        const FilesFolder files = filesFolderFor(folder, ProgramCopy::Portable);
        EXPECT_EQ(files.folder, folder);
        EXPECT_TRUE(files.usable);
    }
    EXPECT_FALSE(fs::exists(configHome));
}

// An installed copy keeps them in the settings folder, made for its owner only, even where the
// program's folder could take them, and never falls back into the program's folder.
TEST_F(AccountFolderTest, AnInstalledCopyKeepsItsFilesInTheSettingsFolderOnly) {
    fs::create_directory(home);
    const std::string notAFolder = dir.file("file");
    test::writeFileBytes(notAFolder, "");
    const std::string taken = dir.file("taken");  // its "quorvel" is a file
    fs::create_directory(taken);
    test::writeFileBytes(taken + "/quorvel", "");
    const std::string writableProgram = dir.file("program");
    fs::create_directory(writableProgram);
    struct Case {
        const char* name;
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        std::string folder;
        bool usable;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", configHome, home, settings, true},
        {"XDG_CONFIG_HOME below missing folders", configHome + "/a/b", home,
         configHome + "/a/b/quorvel", true},
        {"unset: .config in the home folder", std::nullopt, home, home + "/.config/quorvel", true},
        {"a relative path is ignored", "relative", home, home + "/.config/quorvel", true},
        {"a file where the folder should be", notAFolder, home, notAFolder + "/quorvel", false},
        {"a file of that name in the folder's place", taken, home, taken + "/quorvel", false},
    };
    for (const Case& c : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedVariable homeVariable("HOME", c.home);
        for (const std::string& program : {writableProgram, std::string("/usr/bin")}) {
            const FilesFolder files = filesFolderFor(program, ProgramCopy::Installed);
            EXPECT_EQ(files.folder, c.folder) << c.name << ", " << program;
            EXPECT_EQ(files.usable, c.usable) << c.name << ", " << program;
            if (c.usable) {
                EXPECT_EQ(modeOf(c.folder), 0700u) << c.name;
            }
        }
        EXPECT_TRUE(fs::is_empty(writableProgram)) << c.name;
    }
    EXPECT_EQ(unusableFolderMessage({notAFolder + "/quorvel", false, {}}),
              "无法保存帐号: " + notAFolder + "/quorvel (无法创建或写入这个文件夹)");
}

// A standalone program keeps its files beside itself where a save there would succeed; else in the
// settings folder, reading a file beside itself that it cannot replace until the settings folder
// holds one of its own.
TEST_F(AccountFolderTest, AStandaloneProgramMovesItsFilesOnlyWhenItsFolderCannotTakeThem) {
    ScopedVariable config("XDG_CONFIG_HOME", configHome);
    const std::string program = dir.file("program");
    fs::create_directory(program);
    const std::string beside = program + "/peizhi.ini";

    FilesFolder files = filesFolderFor(program, ProgramCopy::Standalone);
    EXPECT_EQ(files.folder, program);
    EXPECT_TRUE(files.readOnlySource.empty());
    EXPECT_TRUE(fs::is_empty(program)) << "the trial leaves nothing behind";
    EXPECT_FALSE(fs::exists(configHome));

    // A file beside it that may not be replaced (the mode holds for root too).
    test::writeFileBytes(beside, "u|p|d|\r\n");
    ::chmod(beside.c_str(), 0444);
    files = filesFolderFor(program, ProgramCopy::Standalone);
    EXPECT_EQ(files.folder, settings);
    EXPECT_TRUE(files.usable);
    EXPECT_EQ(files.readOnlySource, beside);
    EXPECT_EQ(accountFileIn(files), settings + "/peizhi.ini");
    EXPECT_EQ(accountSourceIn(files), beside);
    EXPECT_EQ(movedFileMessage(files), "帐号文件 " + beside +
                                           " 无法写入。\r\n帐号从那里读取, 修改将保存到 " +
                                           settings + "/peizhi.ini, 以后从那里读取。");

    // Once saved there, that copy is the one read.
    test::writeFileBytes(settings + "/peizhi.ini", "u|p|d|\r\nnew|p|d|\r\n");
    files = filesFolderFor(program, ProgramCopy::Standalone);
    EXPECT_EQ(files.folder, settings);
    EXPECT_TRUE(files.readOnlySource.empty());
    EXPECT_EQ(accountSourceIn(files), settings + "/peizhi.ini");

    // Without a settings folder to save in, the accounts are still read, and the window says that
    // they cannot be saved.
    const std::string notAFolder = dir.file("file");
    test::writeFileBytes(notAFolder, "");
    ScopedVariable broken("XDG_CONFIG_HOME", notAFolder);
    files = filesFolderFor(program, ProgramCopy::Standalone);
    EXPECT_FALSE(files.usable);
    EXPECT_EQ(files.readOnlySource, beside);
}

}  // namespace
}  // namespace quorvel
