// A program started as a child process for the process tests: its environment, its start with a
// bound on every wait, and its end described as a test's message says it.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvel::test {

// Bounds for things that take well under a second; they only turn a hang into a failure.
constexpr auto kWaitBound = std::chrono::seconds(30);

inline std::string u8(const char8_t* text) {
    return std::string(reinterpret_cast<const char*>(text));
}

// The environment of the test minus the variables that pick a display or a toolkit platform, and
// minus those that would lead the children to a session of the machine's own.
inline std::vector<std::string> childEnvironment(const std::optional<std::string>& display) {
    static const char* const kDropped[] = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XAUTHORITY=", "SESSION_MANAGER=",
        "DBUS_SESSION_BUS_ADDRESS=",
        // A proxy of the caller's would carry the program's requests off the machine.
        "http_proxy=", "https_proxy=", "all_proxy=", "ALL_PROXY=", "no_proxy=", "NO_PROXY="};
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        bool dropped = false;
        for (const char* prefix : kDropped) {
            dropped = dropped || variable.starts_with(prefix);
        }
        if (!dropped) {
            variables.push_back(variable);
        }
    }
    if (display) {
        variables.push_back("DISPLAY=" + *display);
    }
    return variables;
}

// The full path of a program named without one, looked up in PATH as a shell would.
inline std::string resolveProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= directories.size()) {
        std::size_t end = directories.find(':', begin);
        if (end == std::string::npos) {
            end = directories.size();
        }
        const std::string candidate = directories.substr(begin, end - begin) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        begin = end + 1;
    }
    return name;
}

// A child process that is killed and reaped when it goes out of scope unless it has been waited
// for, so that a failed test leaves nothing running.
class Child {
  public:
    struct Options {
        std::vector<std::string> environment;
        std::string stdoutPath = "/dev/null";
        std::string stderrPath = "/dev/null";
        int passFd = -1;  // a descriptor of the parent handed down as fd kPassedFd
        // A network namespace of its own, with a loopback interface that is down: the program's
        // connectivity test and HTTP requests then send nothing off the machine.
        bool withoutNetwork = false;
        int stdoutFd = -1;  // when set, standard output is this descriptor instead of stdoutPath
    };
    static constexpr int kPassedFd = 9;

    Child(const std::vector<std::string>& arguments, const Options& options) {
        // Everything the child needs is prepared here: between fork and exec it only makes
        // system calls.
        const std::string program = resolveProgram(arguments.at(0));
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& variable : options.environment) {
            envp.push_back(const_cast<char*>(variable.c_str()));
        }
        envp.push_back(nullptr);
        static constexpr char kNoNamespace[] = "test: cannot enter a network namespace\n";
        static constexpr char kNoExec[] = "test: cannot execute the program\n";

        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int out = options.stdoutFd >= 0
                                ? options.stdoutFd
                                : ::open(options.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int err =
                ::open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 ||
                ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
                ::_exit(125);
            }
            // dup2 onto itself would keep the close-on-exec flag of the parent's pipe end.
            if (options.passFd >= 0 &&
                (options.passFd == kPassedFd ? ::fcntl(kPassedFd, F_SETFD, 0)
                                             : ::dup2(options.passFd, kPassedFd)) < 0) {
                ::_exit(125);
            }
            // A shell or cron starts a program with the default SIGPIPE, whatever the test ignores.
            ::signal(SIGPIPE, SIG_DFL);
            // Without root, a user namespace of its own lets the child have a network namespace.
            if (options.withoutNetwork && ::unshare(CLONE_NEWNET) != 0 &&
                ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
                [[maybe_unused]] const auto n =
                    ::write(STDERR_FILENO, kNoNamespace, sizeof kNoNamespace - 1);
                ::_exit(126);
            }
            ::execve(program.c_str(), argv.data(), envp.data());
            [[maybe_unused]] const auto n = ::write(STDERR_FILENO, kNoExec, sizeof kNoExec - 1);
            ::_exit(127);
        }
        pid_ = pid;
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
        }
        return pid_ > 0;
    }
    // The wait status once the child has ended within the bound; nullopt (and the child killed)
    // when it is still running then.
    std::optional<int> waitForExit(std::chrono::steady_clock::duration bound = kWaitBound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }
    void signal(int number) {
        if (pid_ > 0) {
            ::kill(pid_, number);
        }
    }
    void terminate() {
        signal(SIGTERM);
        waitForExit();
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

inline bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

inline std::string describe(const std::optional<int>& status) {
    if (!status) {
        return "still running after the bound, killed";
    }
    if (WIFEXITED(*status)) {
        return "exit code " + std::to_string(WEXITSTATUS(*status));
    }
    if (WIFSIGNALED(*status)) {
        return std::string("signal ") + ::strsignal(WTERMSIG(*status)) +
               (WCOREDUMP(*status) ? " (core dumped)" : "");
    }
    return "wait status " + std::to_string(*status);
}

}  // namespace quorvel::test
