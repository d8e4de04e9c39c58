// The program as an install places it and as a user copies it: the installed copy keeps its
// account file among the user's settings, wherever it lies; a portable copy keeps it beside
// itself. Run as another user, so that folder permissions apply.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/linux/process_harness.h"
#include "support/linux/file_owners.h"

namespace quorvel::test {
namespace {

using test::kNobody;

namespace fs = std::filesystem;

class InstallProcessTest : public QuorvelWindowTest {
  protected:
    // The program runs as nobody, whose settings base is a folder of its own that does not hold
    // the program's folder yet. Only root may start it so.
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to run the program as another user";
        }
        const std::string home = installation_.dir().file("home");
        fs::create_directory(home);
        ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1), 0);
        installation_.launcher = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    // Starts the program, adds one account and closes the window, which saves it.
    void addOneAccountAndClose() {
        ASSERT_NO_FATAL_FAILURE(startAndFocus());
        Session& s = session();
        ASSERT_TRUE(s.click(kUserNameBox) && s.type("neu")) << s.report();
        ASSERT_TRUE(s.click(kPasswordBox) && s.type("pw4")) << s.report();
        ASSERT_TRUE(s.click(kDomainBox) && s.type("new.example.org")) << s.report();
        ASSERT_TRUE(s.click(kAddButton)) << s.report();
        ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", s.window()}) && s.key("Escape"))
            << s.report();
        expectNormalEnd();
    }

    const std::string configHome = installation_.dir().file("home") + "/config";
    const std::string settings = configHome + "/quorvel";
    const std::string savedAccount = "neu|pw4|new.example.org|\r\n";
};

// The program's folder stays root's with mode 0755, as /usr/bin is; the same holds in a folder of
// the user's own.
TEST_F(InstallProcessTest, TheInstalledCopySavesIntoTheUsersSettingsFolder) {
    installation_.becomeInstalledCopy();
    ASSERT_NO_FATAL_FAILURE(addOneAccountAndClose());
    EXPECT_EQ(readFileBytes(settings + "/peizhi.ini"), savedAccount);
    struct stat info {};
    ASSERT_EQ(::stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_FALSE(fs::exists(installation_.accountFile()));
}

// A portable copy in a folder of the user's own, as on a USB stick, keeps the file beside itself.
TEST_F(InstallProcessTest, APortableCopySavesBesideItself) {
    ASSERT_EQ(::chown(installation_.dir().path().c_str(), kNobody, kNobody), 0);
    ASSERT_NO_FATAL_FAILURE(addOneAccountAndClose());
    EXPECT_EQ(accountFileBytes(), savedAccount);
    EXPECT_FALSE(fs::exists(configHome));
}

}  // namespace
}  // namespace quorvel::test
