// The account commands in the real program, as a user runs them in a UTF-8 terminal: the password
// through a pipe and typed on a pseudo-terminal (where it must not be echoed), the list's output,
// and the refusal while a window has the file open.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

struct Finished {
    std::optional<int> status;
    std::string out;  // on a pseudo-terminal: everything the terminal showed
    std::string err;
};

// The test's environment in a UTF-8 locale.
std::vector<std::string> utf8Environment() {
    std::vector<std::string> environment = childEnvironment(std::nullopt);
    std::erase_if(environment, [](const std::string& v) {
        return v.starts_with("LANG=") || v.starts_with("LC_ALL=") || v.starts_with("LC_CTYPE=");
    });
    environment.push_back("LANG=C.UTF-8");
    return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child within the bound; kills it when it is still running then.
std::optional<int> reap(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// The program with the arguments, its standard input a pipe that carries `input` and then ends.
Finished runWithInput(const Installation& installation, std::vector<std::string> arguments,
                      const std::string& input) {
    arguments.insert(arguments.begin(), installation.program());
    std::vector<std::string> environment = utf8Environment();
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    const std::string out = installation.dir().file("command.out");
    const std::string err = installation.dir().file("command.err");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outFd < 0 || errFd < 0 || ::dup2(ends[0], STDIN_FILENO) < 0 ||
            ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(errFd, STDERR_FILENO) < 0) {
            ::_exit(125);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ends[0]);
    ::signal(SIGPIPE, SIG_IGN);  // a program that never reads its input ends the pipe
    [[maybe_unused]] const auto written = ::write(ends[1], input.data(), input.size());
    ::close(ends[1]);
    Finished finished;
    finished.status = reap(pid);
    finished.out = readFileBytes(out);
    finished.err = readFileBytes(err);
    return finished;
}

// Reads what the terminal shows until the text appears, the child's side closes, or the bound.
void readUntil(int master, std::string& shown, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n <= 0) {
            return;  // EIO once the child's side is closed
        }
        shown.append(chunk, static_cast<std::size_t>(n));
    }
}

// The program on a pseudo-terminal of its own, as a user at a terminal starts it: the test types
// `typed` once the prompt shows.
Finished runOnTerminal(const Installation& installation, std::vector<std::string> arguments,
                       const std::string& prompt, const std::string& typed) {
    arguments.insert(arguments.begin(), installation.program());
    std::vector<std::string> environment = utf8Environment();
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    Finished finished;
    if (pid < 0) {
        return finished;
    }
    readUntil(master, finished.out, prompt);
    if (finished.out.find(prompt) != std::string::npos) {
        [[maybe_unused]] const auto written = ::write(master, typed.data(), typed.size());
    }
    readUntil(master, finished.out, "\x01never shown");
    ::close(master);
    finished.status = reap(pid);
    return finished;
}

class AccountCommandsProcess : public DrivenWindowTest {
  protected:
    Finished add(const std::vector<std::string>& operands, const std::string& input) {
        std::vector<std::string> arguments{"--add"};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        return runWithInput(installation_, arguments, input);
    }
};

TEST_F(AccountCommandsProcess, APasswordThroughAPipeIsSavedInGbkAndNeverListed) {
    // The terminal's UTF-8 in the arguments and the password; CR LF ends the line as LF does.
    const Finished added =
        add({u8(u8"家.example.net"), u8(u8"用户"), "192.0.2.7"}, u8(u8"pàsswürd家\r\n"));
    EXPECT_TRUE(exitedWith(added.status, 0)) << describe(added.status) << added.err;
    EXPECT_EQ(added.out, u8(u8"已添加: 家.example.net 用户\n"));
    EXPECT_EQ(added.err, "");
    const Finished second = add({"home.example.net", "alice"}, "plain-secret");
    EXPECT_TRUE(exitedWith(second.status, 0)) << describe(second.status) << second.err;
    EXPECT_EQ(accountFileBytes(),
              "\xD3\xC3\xBB\xA7|p\xA8\xA4ssw\xA8\xB9rd\xBC\xD2|\xBC\xD2.example.net|192.0.2.7\r\n"
              "alice|plain-secret|home.example.net|\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(installation_.accountFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const Finished listed = runWithInput(installation_, {"--list"}, "");
    EXPECT_TRUE(exitedWith(listed.status, 0)) << describe(listed.status) << listed.err;
    EXPECT_EQ(listed.out, u8(u8"域名              用户名  IP\n"
                             u8"家.example.net    用户    192.0.2.7\n"
                             u8"home.example.net  alice   -\n"));
    EXPECT_EQ(listed.out.find("secret"), std::string::npos);
    EXPECT_EQ(listed.out.find(u8(u8"pàsswürd")), std::string::npos);

    const Finished removed = runWithInput(installation_, {"--remove", u8(u8"家.EXAMPLE.net")}, "");
    EXPECT_TRUE(exitedWith(removed.status, 0)) << describe(removed.status) << removed.err;
    EXPECT_EQ(accountFileBytes(), "alice|plain-secret|home.example.net|\r\n");
}

TEST_F(AccountCommandsProcess, ARefusalNamesItsReasonAndEndsWithOne) {
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string error;
    };
    const Case cases[] = {
        {{"--add", "a.net", u8(u8"b😀")},
         "pw\n",
         u8(u8"无法添加: “😀”无法保存到帐号文件中 (GBK 编码没有这个字符), 请换用其他字符。\n")},
        {{"--add", "a.net", "b", "10.0.0"},
         "pw\n",
         u8(u8"无法添加: IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！\n")},
        {{"--add", "a.net", "b"},
         "p|w\n",
         u8(u8"无法添加: 用户名、密码、域名和IP不能含有“|”或控制字符！\n")},
        {{"--add", "a.net", "b"}, "", u8(u8"无法添加: 没有读到密码 (标准输入已结束)\n")},
        {{"--add", "a.net", "b\xFF"}, "pw\n", u8(u8"第 2 个参数不是终端编码的文字\n")},
        {{"--remove", "nothing.net"}, "", u8(u8"没有找到帐号: nothing.net\n")},
    };
    for (const Case& c : cases) {
        const Finished finished = runWithInput(installation_, c.arguments, c.input);
        EXPECT_TRUE(exitedWith(finished.status, 1)) << describe(finished.status) << c.error;
        EXPECT_EQ(finished.err, c.error);
        EXPECT_EQ(finished.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(installation_.accountFile()));
    const Finished listed = runWithInput(installation_, {"--list"}, "");
    EXPECT_TRUE(exitedWith(listed.status, 0)) << describe(listed.status);
    EXPECT_EQ(listed.out, u8(u8"没有帐号 (") + installation_.accountFile() + ")\n");
}

TEST_F(AccountCommandsProcess, APasswordTypedOnATerminalIsNotEchoed) {
    const Finished added = runOnTerminal(installation_, {"--add", "home.example.net", "alice"},
                                         u8(u8"密码: "), "typed-secret\r");
    EXPECT_TRUE(exitedWith(added.status, 0)) << describe(added.status) << "\n" << added.out;
    EXPECT_EQ(added.out.find("typed-secret"), std::string::npos) << added.out;
    // The prompt, the line end that Enter gives, and the outcome.
    EXPECT_EQ(added.out, u8(u8"密码: \r\n已添加: home.example.net alice\r\n"));
    EXPECT_EQ(accountFileBytes(), "alice|typed-secret|home.example.net|\r\n");
}

// The window saves its own list over the file when it closes: nothing is changed meanwhile. A
// window that was killed holds nothing.
TEST_F(AccountCommandsProcess, NothingChangesWhileAWindowHasTheFileOpen) {
    writeFileBytes(installation_.accountFile(), "alice|pw|home.example.net|\r\n");
    ::chmod(installation_.accountFile().c_str(), 0600);
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    const std::string refusal = u8(u8"帐号文件 ") + installation_.accountFile() +
                                u8(u8" 正在窗口中打开, 窗口关闭时会用它的列表覆盖文件; "
                                   u8"请在窗口中修改, 或关闭窗口后再试\n");
    const Finished added = add({"b.net", "bob"}, "pw\n");
    EXPECT_TRUE(exitedWith(added.status, 1)) << describe(added.status);
    EXPECT_EQ(added.err, refusal);
    const Finished removed = runWithInput(installation_, {"--remove", "home.example.net"}, "");
    EXPECT_TRUE(exitedWith(removed.status, 1)) << describe(removed.status);
    EXPECT_EQ(removed.err, refusal);
    EXPECT_EQ(accountFileBytes(), "alice|pw|home.example.net|\r\n");

    session().program().signal(SIGKILL);
    const auto killed = session().program().waitForExit();
    ASSERT_TRUE(killed && WIFSIGNALED(*killed)) << describe(killed);
    const Finished after = add({"b.net", "bob"}, "pw\n");
    EXPECT_TRUE(exitedWith(after.status, 0)) << describe(after.status) << after.err;
    EXPECT_EQ(accountFileBytes(), "alice|pw|home.example.net|\r\nbob|pw|b.net|\r\n");
}

}  // namespace
}  // namespace quorvel::test
