// The program as a system install places it: a copy in a folder that its user may not write keeps
// its account file among the user's settings, where it can be saved.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/linux/process_harness.h"

namespace quorvel::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class InstallProcessTest : public QuorvelWindowTest {
  protected:
    void addAccount(const std::string& user, const std::string& password,
                    const std::string& domain) {
        Session& s = session();
        ASSERT_TRUE(s.click(kUserNameBox) && s.type(user)) << s.report();
        ASSERT_TRUE(s.click(kPasswordBox) && s.type(password)) << s.report();
        ASSERT_TRUE(s.click(kDomainBox) && s.type(domain)) << s.report();
        ASSERT_TRUE(s.click(kAddButton)) << s.report();
    }
    void closeWithEsc() {
        Session& s = session();
        ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", s.window()}) && s.key("Escape"))
            << s.report();
        expectNormalEnd();
    }
};

// The program's folder stays root's with mode 0755, as /usr/bin is; the program runs as nobody,
// whose settings base is a folder of its own that does not hold the program's folder yet.
TEST_F(InstallProcessTest, ACopyInAFolderTheUserMayNotWriteSavesIntoTheUsersSettingsFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the program as another user";
    }
    const std::string home = installation_.dir().file("home");
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    const std::string configHome = home + "/config";
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1), 0);
    installation_.launcher = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};

    ASSERT_NO_FATAL_FAILURE(startAndFocus());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    ::unsetenv("XDG_CONFIG_HOME");

    const std::string settings = configHome + "/quorvel";
    EXPECT_EQ(readFileBytes(settings + "/peizhi.ini"), "neu|pw4|new.example.org|\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_FALSE(fs::exists(installation_.accountFile()));
}

}  // namespace
}  // namespace quorvel::test
