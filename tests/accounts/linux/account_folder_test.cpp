// Where peizhi.ini lives on Linux: beside the program where it can be saved there, otherwise in
// the user's settings folder. Real folders in a temporary folder, with the environment set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "accounts/account_file.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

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

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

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

TEST_F(AccountFolderTest, AFolderTheProgramMayWriteKeepsTheFileAndCreatesNoSettingsFolder) {
    ScopedVariable config("XDG_CONFIG_HOME", configHome);
    const std::string program = dir.file("program");
    fs::create_directory(program);
    EXPECT_EQ(accountFolder(program), program);
    EXPECT_FALSE(fs::exists(configHome));
}

TEST_F(AccountFolderTest, AFolderThatTakesNoFilesLeadsToTheSettingsFolderMadeForItsOwnerOnly) {
    ScopedVariable config("XDG_CONFIG_HOME", configHome);
    EXPECT_EQ(accountFolder(closedFolder("program")), settings);
    EXPECT_EQ(modeOf(settings), 0700u);
    EXPECT_EQ(modeOf(configHome), 0700u);
}

TEST_F(AccountFolderTest, AnInstalledProgramsFolderIsNeverWrittenEvenByRoot) {
    ScopedVariable config("XDG_CONFIG_HOME", configHome);
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/opt/quorvel", "/bin"}) {
        EXPECT_EQ(accountFolder(folder), settings) << folder;
    }
}

TEST_F(AccountFolderTest, AFileThatCanBeRewrittenStaysBesideTheProgramInAClosedFolder) {
    ScopedVariable config("XDG_CONFIG_HOME", configHome);
    struct Case {
        const char* name;
        mode_t fileMode;
        bool staysBeside;
    };
    const Case cases[] = {{"writable file", 0600, true}, {"read-only file", 0444, false}};
    for (const Case& c : cases) {
        const std::string program = dir.file(c.name);
        fs::create_directory(program);
        test::writeFileBytes(program + "/peizhi.ini", "u|p|d|\r\n");
        ::chmod((program + "/peizhi.ini").c_str(), c.fileMode);
        ::chmod(program.c_str(), 0555);
        EXPECT_EQ(accountFolder(program), c.staysBeside ? program : settings) << c.name;
    }
}

TEST_F(AccountFolderTest, TheSettingsBaseFollowsTheXdgRulesAndFallsBackToTheProgramFolder) {
    fs::create_directory(home);
    const std::string notAFolder = dir.file("file");
    test::writeFileBytes(notAFolder, "");
    struct Case {
        const char* name;
        std::optional<std::string> xdgConfigHome;
        std::string home;
        std::string expected;  // empty: the program's folder
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", configHome, home, settings},
        {"XDG_CONFIG_HOME below missing folders", configHome + "/a/b", home,
         configHome + "/a/b/quorvel"},
        {"unset: .config in the home folder", std::nullopt, home, home + "/.config/quorvel"},
        {"a relative path is ignored", "relative", home, home + "/.config/quorvel"},
        {"no folder can be made: the program's folder", std::nullopt, notAFolder, ""},
    };
    const std::string program = closedFolder("program");
    for (const Case& c : cases) {
        ScopedVariable config("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedVariable homeVariable("HOME", c.home);
        EXPECT_EQ(accountFolder(program), c.expected.empty() ? program : c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quorvel
