// The close of the whole program when its save fails: the user is asked to retry or to close
// without saving; the session's end cannot ask, so the reason goes to standard error and the exit
// code says so. The save is made to fail as users meet it: another program holds the file, or the
// folder's file system became read-only while the window was open.
#include <functional>
#include <memory>
#include <string>

#include "app/program.h"
#include "app/windows/process_harness.h"
#include "platform/message_box.h"
#include "ui/account_file_messages.h"

namespace quorvel::test {
namespace {

void actAsTheInternet(LoopbackHttpServer& internet) {
    internet.answer([](const std::string& request) {
        return request.starts_with("GET http://ip.3322.net:80/ ")
                   ? httpReply(200, "203.0.113.9")
                   : httpReply(200, "<html>home page</html>");
    });
}

// The host's path of a folder, in UTF-16. Wine: wine_get_unix_file_name gives it in UTF-8.
std::wstring hostPathOf(const std::string& folder) {
    using ToUnix = char* (*)(const wchar_t*);
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    std::wstring windowsPath(folder.size() + 1, L'\0');
    windowsPath.resize(static_cast<std::size_t>(
        ::MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, windowsPath.data(),
                              static_cast<int>(windowsPath.size())) -
        1));
    char* unixPath = toUnix == nullptr ? nullptr : toUnix(windowsPath.c_str());
    if (unixPath == nullptr) {
        return {};
    }
    std::wstring path(std::strlen(unixPath) + 1, L'\0');
    path.resize(
        static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, unixPath, -1, path.data(),
                                                       static_cast<int>(path.size())) -
                                 1));
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return path;
}

// Runs a shell script on the host with QUORVEL_FOLDER set to the folder, and gives its exit code;
// -1 when it did not run. Wine: a program of the host starts as a Windows program would, but its
// exit code does not come back, so the script leaves it in a file.
int runOnHost(const std::string& script, const std::wstring& folder) {
    const TempDir results;
    const std::string result = results.path() + "\\code";
    const std::wstring hostResult = hostPathOf(results.path()) + L"/code";
    ::SetEnvironmentVariableW(L"QUORVEL_FOLDER", folder.c_str());
    ::SetEnvironmentVariableW(L"QUORVEL_RESULT", hostResult.c_str());
    std::string command = "/bin/sh -c \"" + script +
                          "; echo $? > \\\"$QUORVEL_RESULT.new\\\"; mv \\\"$QUORVEL_RESULT.new\\\" "
                          "\\\"$QUORVEL_RESULT\\\"\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return -1;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (!waitFor([&] { return ::GetFileAttributesA(result.c_str()) != INVALID_FILE_ATTRIBUTES; })) {
        return -1;
    }
    return std::stoi(readFileBytes(result));
}

// What keeps the save from succeeding while it lasts.
class SaveBlocker {
  public:
    virtual ~SaveBlocker() = default;
    // Empty when it is in place, else why it could not be.
    virtual std::string block(const Installation& installation) = 0;
    virtual void unblock() = 0;
};

// Another program holds the file open and shares it with nobody.
class HeldOpen final : public SaveBlocker {
  public:
    ~HeldOpen() override { unblock(); }
    std::string block(const Installation& installation) override {
        handle_ = ::CreateFileA(installation.accountFile().c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle_ == INVALID_HANDLE_VALUE ? "the file could not be opened" : "";
    }
    void unblock() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        }
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A read-only bind mount of the folder over itself: read-only even for root, who may make it.
class ReadOnlyMount final : public SaveBlocker {
  public:
    ~ReadOnlyMount() override { unblock(); }
    std::string block(const Installation& installation) override {
        folder_ = hostPathOf(installation.folder());
        if (folder_.empty()) {
            return "the host's path of the folder is not known";
        }
        if (runOnHost("test $(id -u) = 0", folder_) != 0) {
            return "only root may mount a folder here";
        }
        mounted_ =
            runOnHost("mount --bind \\\"$QUORVEL_FOLDER\\\" \\\"$QUORVEL_FOLDER\\\"", folder_) == 0;
        if (!mounted_) {
            return "mount --bind failed (no CAP_SYS_ADMIN here)";
        }
        if (runOnHost("mount -o remount,ro,bind \\\"$QUORVEL_FOLDER\\\"", folder_) != 0) {
            return "the remount as read-only failed";
        }
        return "";
    }
    void unblock() override {
        if (mounted_) {
            runOnHost("umount -l \\\"$QUORVEL_FOLDER\\\"", folder_);
            mounted_ = false;
        }
    }

  private:
    std::wstring folder_;
    bool mounted_ = false;
};

struct CloseCase {
    const char* name;
    std::function<std::unique_ptr<SaveBlocker>()> blocker;
    WriteFailure failure;  // the reason the box gives
    char answer;           // the key that answers the box: 'r' once the save can succeed, or 'c'
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string kFile = "user|pass|home.example.net|\r\n";
const std::string kAdded = "neu|pw|new.example.net|\r\n";

class FailedSaveAtCloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(FailedSaveAtCloseTest, AsksToRetryOrToCloseWithoutSaving) {
    const CloseCase& c = GetParam();
    Installation installation;
    writeFileBytes(installation.accountFile(), kFile);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(findControl(main, "超级列表框1")) == 1 + 1; }));
    const std::unique_ptr<SaveBlocker> blocker = c.blocker();
    const std::string whyNot = blocker->block(installation);
    if (!whyNot.empty()) {
        GTEST_SKIP() << whyNot;
    }
    pressEsc(main);
    const HWND box = program.shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxText(box), saveFailedMessage(installation.accountFile(), c.failure));
    EXPECT_EQ(windowText(::GetDlgItem(box, IDYES)), kRetryButton);
    EXPECT_EQ(windowText(::GetDlgItem(box, IDNO)), kCloseButton);
    if (c.answer == 'r') {
        blocker->unblock();
    }
    pressKey(program.focus(), static_cast<WPARAM>(c.answer - 'a' + 'A'), c.answer);
    EXPECT_EQ(program.exitCode(), 0u);
    blocker->unblock();
    EXPECT_EQ(readFileBytes(installation.accountFile()), c.answer == 'r' ? kFile + kAdded : kFile);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedSaveAtCloseTest,
    testing::Values(CloseCase{"HeldOpenRetried", [] { return std::make_unique<HeldOpen>(); },
                              WriteFailure::Other, 'r'},
                    CloseCase{"HeldOpenClosedWithoutSaving",
                              [] { return std::make_unique<HeldOpen>(); }, WriteFailure::Other,
                              'c'},
                    // Wine: a file system mounted read-only refuses the write as a denied access.
                    CloseCase{"ReadOnlyMountRetried",
                              [] { return std::make_unique<ReadOnlyMount>(); },
                              WriteFailure::NoPermission, 'r'},
                    CloseCase{"ReadOnlyMountClosedWithoutSaving",
                              [] { return std::make_unique<ReadOnlyMount>(); },
                              WriteFailure::NoPermission, 'c'}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST(ClosingProcess, TheSessionsEndCannotAskSoItWritesWhyToStandardErrorAndEndsWithOne) {
    Installation installation;
    writeFileBytes(installation.accountFile(), kFile);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    const std::string errors = installation.folder() + "\\stderr.txt";
    Program program(installation, internet.hostPort(), errors);
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    HeldOpen holder;
    ASSERT_EQ(holder.block(installation), "");
    ::PostMessageA(main, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(program.exitCode(), static_cast<DWORD>(kExitNotSaved));
    holder.unblock();
    EXPECT_EQ(readFileBytes(errors),
              saveFailedLine(installation.accountFile(), WriteFailure::Other) + "\r\n");
    EXPECT_EQ(readFileBytes(installation.accountFile()), kFile);
}

}  // namespace
}  // namespace quorvel::test
