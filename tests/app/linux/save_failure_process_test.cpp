// A save at the close that fails, in the real program: the program's folder is made read-only
// after the start with a read-only bind mount, which holds even for root. A close by the user asks
// to retry or to close without saving; a close by a signal asks no one, writes why to standard
// error and ends with exit code 1.
#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

// The folder, read-only through a bind mount onto itself until this ends or it is made writable.
class ReadOnlyMount {
  public:
    explicit ReadOnlyMount(const std::string& folder) : folder_(folder) {
        mounted_ = run({"mount", "--bind", folder_, folder_});
        readOnly_ = mounted_ && run({"mount", "-o", "remount,ro,bind", folder_});
    }
    ~ReadOnlyMount() {
        if (mounted_) {
            run({"umount", folder_});
        }
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool readOnly() const { return readOnly_; }
    bool makeWritable() { return run({"mount", "-o", "remount,rw,bind", folder_}); }

  private:
    static bool run(const std::vector<std::string>& command) {
        Child tool(command, Child::Options{childEnvironment(std::nullopt)});
        return exitedWith(tool.waitForExit(), 0);
    }

    std::string folder_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

enum class Close { RetryOnceWritable, WithoutSaving, Signal, SignalWhileAsking };

struct SaveCase {
    const char* name;
    Close close;
};

void PrintTo(const SaveCase& saveCase, std::ostream* out) {
    *out << saveCase.name;
}

class SaveFailureProcessTest : public DrivenWindowTest,
                               public ::testing::WithParamInterface<SaveCase> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "a read-only bind mount needs root";
        }
    }
    // The box about the failed save, read; it names the file and the reason.
    std::string saveFailedBox() {
        Session& s = session();
        const std::string box = s.visibleWindow(u8(u8"^保存失败$"));
        if (box.empty()) {
            ADD_FAILURE() << "no box about the save\n" << s.report();
            return {};
        }
        const std::string text = boxText(box, u8(u8"保存失败"));
        EXPECT_NE(text.find(installation_.accountFile()), std::string::npos) << text;
        EXPECT_NE(text.find(u8(u8"只读")), std::string::npos) << text;
        EXPECT_NE(text.find(u8(u8"重试(&R)")), std::string::npos) << text;
        EXPECT_NE(text.find(u8(u8"不保存, 关闭(&C)")), std::string::npos) << text;
        return box;
    }
};

TEST_P(SaveFailureProcessTest, NoChangeIsLostWithoutAWord) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    Session& s = session();
    ReadOnlyMount mount(installation_.dir().path());
    ASSERT_TRUE(mount.readOnly()) << "mount --bind failed";

    const Close close = GetParam().close;
    if (close == Close::Signal) {
        s.program().signal(SIGTERM);
    } else {
        ASSERT_TRUE(s.key("Escape")) << s.report();
        const std::string box = saveFailedBox();
        ASSERT_FALSE(box.empty());
        if (close == Close::RetryOnceWritable) {
            ASSERT_TRUE(mount.makeWritable());
            ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", box}) && s.key("r")) << s.report();
        } else if (close == Close::WithoutSaving) {
            ASSERT_TRUE(s.xdotool({"windowfocus", "--sync", box}) && s.key("c")) << s.report();
        } else {
            s.program().signal(SIGTERM);
        }
    }
    const auto status = s.program().waitForExit();
    const std::string errors = installation_.errors();
    const std::string reason = u8(u8"无法保存帐号文件 ") + installation_.accountFile();
    if (close == Close::RetryOnceWritable) {
        EXPECT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << s.report();
        EXPECT_EQ(accountFileBytes(), kSavedRows + "neu|pw4|new.example.org|\r\n");
    } else {
        // A user who chose to close was asked; a signal leaves the reason for the log.
        const bool unattended = close != Close::WithoutSaving;
        EXPECT_TRUE(exitedWith(status, unattended ? 1 : 0)) << describe(status) << "\n"
                                                            << s.report();
        EXPECT_EQ(errors.find(reason) != std::string::npos, unattended) << errors;
        EXPECT_EQ(accountFileBytes(), kCraftedFile);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Closes, SaveFailureProcessTest,
    ::testing::Values(SaveCase{"RetryOnceWritable", Close::RetryOnceWritable},
                      SaveCase{"CloseWithoutSaving", Close::WithoutSaving},
                      SaveCase{"Sigterm", Close::Signal},
                      SaveCase{"SigtermWhileTheBoxAsks", Close::SignalWhileAsking}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
