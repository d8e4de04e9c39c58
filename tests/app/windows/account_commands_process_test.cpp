// The account commands of quorvel.exe as a process: the password through a pipe, the file as the
// window saves it, the list's table, a refusal, and the refusal while a window's claim holds the
// file.
#include "app/windows/headless_run_fixture.h"
#include "ui/windows/account_file_claim.h"

namespace quorvel::test {
namespace {

class AccountCommandsRun : public HeadlessRun {
  protected:
    void SetUp() override {
        HeadlessRun::SetUp();
        // No console to attach to: the bytes of the pipes are in the ANSI code page, GBK here.
        ::FreeConsole();
        ASSERT_EQ(::GetACP(), kGbkCodePage);
    }

    // Runs the program with the arguments, its standard input a pipe that carries `input` and
    // then ends, its output and error into pipes.
    HeadlessOutcome runWithInput(const std::string& arguments, const std::string& input) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        ::CreatePipe(&readEnd, &writeEnd, &inheritable, 0);
        ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        DWORD written = 0;
        ::WriteFile(writeEnd, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
        ::CloseHandle(writeEnd);
        PipeCapture out;
        PipeCapture err;
        std::string environment = environmentWithProxy(internet_.hostPort());
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = readEnd;
        startup.hStdOutput = out.writeEnd();
        startup.hStdError = err.writeEnd();
        PROCESS_INFORMATION process{};
        std::string why;
        HeadlessOutcome outcome;
        if (startProcess(installation_.program(),
                         "\"" + installation_.program() + "\" " + arguments, true, 0,
                         environment.data(), startup, process, why)) {
            processId_ = process.dwProcessId;
            out.startReading();
            err.startReading();
            outcome.exitCode = waitWatchingWindows(process);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "the program did not start: " << why;
        }
        ::CloseHandle(readEnd);
        outcome.out = out.bytes();
        outcome.err = err.bytes();
        return outcome;
    }
};

TEST_F(AccountCommandsRun, AddsFromAPipeListsWithoutPasswordsAndRemoves) {
    const HeadlessOutcome added =
        runWithInput("--add 新.example.net 王五 192.0.2.40", "新密码\r\n");
    EXPECT_EQ(added.exitCode, 0u) << added.err;
    EXPECT_EQ(added.out, "已添加: 新.example.net 王五\r\n");
    EXPECT_EQ(added.err, "");
    // Every line as the window saves it, the one that names no account in its place.
    EXPECT_EQ(readPath(installation_.accountFile()),
              kAccounts + "\r\n王五|新密码|新.example.net|192.0.2.40\r\n");

    const HeadlessOutcome listed = runWithInput("--list", "");
    EXPECT_EQ(listed.exitCode, 0u) << listed.err;
    EXPECT_EQ(listed.out,
              "域名                用户名  IP\r\n"
              "home.example.net    张三    192.0.2.10\r\n"
              "office.example.org  li      -\r\n"
              "测试.example.net    李四    192.0.2.30\r\n"
              "新.example.net      王五    192.0.2.40\r\n");
    for (const std::string& secret : {std::string("mi\x81\x7Cma"), std::string("pw2"),
                                      std::string("pw3"), std::string("新密码")}) {
        EXPECT_EQ(listed.out.find(secret), std::string::npos) << secret;
    }

    const HeadlessOutcome removed = runWithInput("--remove 新.EXAMPLE.net", "");
    EXPECT_EQ(removed.exitCode, 0u) << removed.err;
    EXPECT_EQ(removed.out, "已删除: 新.example.net 王五\r\n");
    EXPECT_EQ(readPath(installation_.accountFile()), kAccounts + "\r\n");
}

TEST_F(AccountCommandsRun, ARefusalSaysWhyAndLeavesTheFile) {
    const HeadlessOutcome twice = runWithInput("--add HOME.example.net 张三", "pw\r\n");
    EXPECT_EQ(twice.exitCode, 1u);
    EXPECT_EQ(twice.err,
              "无法添加: 帐号 HOME.example.net 张三 已经有了 (第 1 个帐号); 要替换它, 请先用 "
              "--remove 删除, 再添加\r\n");
    const HeadlessOutcome noPassword = runWithInput("--add a.net b", "");
    EXPECT_EQ(noPassword.exitCode, 1u);
    EXPECT_EQ(noPassword.err, "无法添加: 没有读到密码 (标准输入已结束)\r\n");
    EXPECT_EQ(readPath(installation_.accountFile()), kAccounts);
}

// Taken here as the window takes it at its start: the window would save its list over a change.
TEST_F(AccountCommandsRun, NothingChangesWhileAWindowHoldsTheFile) {
    AccountFileClaim window;
    ASSERT_TRUE(window.claim(installation_.accountFile()));
    const HeadlessOutcome added = runWithInput("--add a.net b", "pw\r\n");
    EXPECT_EQ(added.exitCode, 1u);
    EXPECT_EQ(added.err, "帐号文件 " + installation_.accountFile() +
                             " 正在窗口中打开, 窗口关闭时会用它的列表覆盖文件; 请在窗口中修改, "
                             "或关闭窗口后再试\r\n");
    EXPECT_EQ(readPath(installation_.accountFile()), kAccounts);
}

}  // namespace
}  // namespace quorvel::test
