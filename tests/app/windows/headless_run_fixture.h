// The headless run of quorvel.exe as a process: its standard output and error captured through
// pipes, its windows watched for (it must never make one), and its requests through the loopback
// proxy.
#pragma once

#include "app/windows/process_harness.h"

namespace quorvel::test {

// "quorvel.exe --update" as Task Scheduler or a user at cmd starts it: no window, its lines on
// the standard output and error that it was handed, its outcome in the exit code.

// The accounts of the headless runs: a user name in GBK, a password holding a GBK character whose
// second byte is "|", an account that leaves its address to the provider, a line that names no
// account, and a last line without its end.
inline const std::string kAccounts =
    "张三|mi\x81\x7Cma|home.example.net|192.0.2.10\r\n"
    "li|pw2|office.example.org|\r\n"
    "short|line\r\n"
    "李四|pw3|测试.example.net|192.0.2.30";
// No output ever holds one of them.
inline const std::vector<std::string> kSecrets = {"张三", "mi\x81\x7Cma", "pw2", "李四", "pw3"};

inline const std::string kEcho = "GET http://ip.3322.net:80/";
inline const std::string kHome =
    "GET http://members.3322.net:80/dyndns/update?system=dyndns&hostname=home.example.net"
    "&myip=192.0.2.10&wildcard=OFF";
inline const std::string kOffice =
    "GET http://members.3322.net:80/dyndns/update?system=dyndns&hostname=office.example.org"
    "&myip=&wildcard=OFF";
inline const std::string kTest =
    "GET http://members.3322.net:80/dyndns/update?system=dyndns&hostname=测试.example.net"
    "&myip=192.0.2.30&wildcard=OFF";

inline std::string utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// Whether the process has a top-level window, shown or hidden.
inline bool hasTopLevelWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        bool found;
    } search{processId, false};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            s->found = owner == s->processId;
            return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A pipe whose reading end this process drains on a thread of its own, so that the program never
// waits on a full pipe.
class PipeCapture {
  public:
    PipeCapture() {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        ::CreatePipe(&read_, &write_, &inheritable, 0);
        ::SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    }
    ~PipeCapture() {
        closeWriteEnd();
        if (reader_.joinable()) {
            reader_.join();
        }
        ::CloseHandle(read_);
    }
    PipeCapture(const PipeCapture&) = delete;
    PipeCapture& operator=(const PipeCapture&) = delete;

    HANDLE writeEnd() const { return write_; }
    // Once the program holds its copy of the writing end, the pipe ends when the program does.
    void startReading() {
        closeWriteEnd();
        reader_ = std::thread([this] {
            char buffer[4096];
            DWORD count = 0;
            while (::ReadFile(read_, buffer, sizeof buffer, &count, nullptr) && count > 0) {
                std::lock_guard lock(mutex_);
                bytes_.append(buffer, count);
                arrived_.notify_all();
            }
        });
    }
    // Waits, within the bound, until what has arrived so far starts with the bytes.
    bool waitForStart(const std::string& start) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::milliseconds(kWaitBoundMs),
                                 [&] { return bytes_.starts_with(start); });
    }
    // Everything that was written, once the program has ended.
    std::string bytes() {
        if (reader_.joinable()) {
            reader_.join();
        }
        return bytes_;
    }

  private:
    void closeWriteEnd() {
        if (write_ != nullptr) {
            ::CloseHandle(write_);
            write_ = nullptr;
        }
    }

    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string bytes_;
};

// The lines of this process's console screen, up to the cursor, without their trailing blanks.
inline std::vector<std::wstring> consoleLines() {
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    std::vector<std::wstring> lines;
    if (screen == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(screen, &info)) {
        return lines;
    }
    for (SHORT row = 0; row < info.dwCursorPosition.Y; ++row) {
        std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, line.data(), static_cast<DWORD>(line.size()),
                                      COORD{0, row}, &read);
        line.resize(line.find_last_not_of(L' ') + 1);
        lines.push_back(line);
    }
    ::CloseHandle(screen);
    return lines;
}

struct HeadlessOutcome {
    std::optional<DWORD> exitCode;
    std::string out;
    std::string err;
    std::vector<std::string> requests;  // of this run, up to the protocol version
};

class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // Wine: the desktop's process ends about a second after the last program that used it, and
        // the next one to need it starts it again, handing it its own standard handles. Started by
        // a program whose output a pipe captures, it would hold that pipe open for as long as this
        // test uses the desktop, and the capture would never end. Asked for here, the desktop is
        // this process's, before any program starts.
        ::GetDesktopWindow();
        writePath(installation_.accountFile(), kAccounts);
        answer("203.0.113.7", "good 203.0.113.7");
    }
    void TearDown() override {
        EXPECT_FALSE(windowSeen_) << "a top-level window of the program appeared";
    }

    // The provider's answers: the echo, and the update's unless the account is office's, which is
    // always in sync. While the program waits for an answer, its windows are looked for: any that
    // its start created would be there.
    void answer(const std::string& echo, const std::string& update, int status = 200) {
        internet_.answer([this, echo, update, status](const std::string& request) {
            if (hasTopLevelWindow(processId_)) {
                windowSeen_ = true;
            }
            if (request.starts_with(kEcho + " ")) {
                return httpReply(200, echo);
            }
            // The provider's word for a client that does not name itself and its version.
            if (request.find("\r\nUser-Agent: Quorvel/" QUORVEL_VERSION "\r\n") ==
                std::string::npos) {
                return httpReply(400, "badagent");
            }
            if (request.starts_with(kOffice.substr(0, kOffice.find("&myip")))) {
                return httpReply(status, status == 200 ? "nochg 203.0.113.7" : update);
            }
            if (request.starts_with("GET http://members.3322.net:80/dyndns/update?")) {
                return httpReply(status, update);
            }
            return httpReply(200, "<html>home page</html>");
        });
    }

    // Runs the program to its end with the arguments, its output into pipes, through the proxy.
    // Without redirection the program gets no standard handles, as when it is typed at cmd.
    HeadlessOutcome run(const std::string& arguments, const std::string& proxy,
                        bool redirected = true) {
        const std::size_t before = internet_.requests().size();
        PipeCapture out;
        PipeCapture err;
        output_ = &out;
        HeadlessOutcome outcome;
        PROCESS_INFORMATION process{};
        std::string whyNotStarted;
        if (start(arguments, proxy, redirected ? out.writeEnd() : nullptr,
                  redirected ? err.writeEnd() : nullptr, process, whyNotStarted)) {
            out.startReading();
            err.startReading();
            outcome.exitCode = waitWatchingWindows(process);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "the program did not start: " << whyNotStarted;
        }
        outcome.out = out.bytes();
        outcome.err = err.bytes();
        output_ = nullptr;
        const std::vector<std::string> all = internet_.requests();
        for (std::size_t i = before; i < all.size(); ++i) {
            outcome.requests.push_back(all[i].substr(0, all[i].find(" HTTP/")));
        }
        for (const std::string& secret : secrets_) {
            EXPECT_EQ(outcome.out.find(secret), std::string::npos) << outcome.out;
            EXPECT_EQ(outcome.err.find(secret), std::string::npos) << outcome.err;
        }
        EXPECT_EQ(readPath(accountsRead_.empty() ? installation_.accountFile() : accountsRead_),
                  kAccounts);
        return outcome;
    }
    HeadlessOutcome run(const std::string& arguments) {
        return run(arguments, internet_.hostPort());
    }

    // Started suspended, so that the provider knows the process before its first request.
    bool start(const std::string& arguments, const std::string& proxy, HANDLE out, HANDLE err,
               PROCESS_INFORMATION& process, std::string& whyNotStarted) {
        std::string environment = environmentWithProxy(proxy);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = err;
        if (!startProcess(installation_.program(),
                          "\"" + installation_.program() + "\" " + arguments, true,
                          CREATE_SUSPENDED, environment.data(), startup, process, whyNotStarted)) {
            return false;
        }
        processId_ = process.dwProcessId;
        ::ResumeThread(process.hThread);
        return true;
    }

    // The exit code, once the program has ended within the bound; it is killed otherwise.
    std::optional<DWORD> waitWatchingWindows(const PROCESS_INFORMATION& process) {
        const auto limit =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
        while (::WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
            if (hasTopLevelWindow(process.dwProcessId)) {
                windowSeen_ = true;
            }
            if (std::chrono::steady_clock::now() > limit) {
                ::TerminateProcess(process.hProcess, kKilledExitCode);
                ::WaitForSingleObject(process.hProcess, kWaitBoundMs);
                return std::nullopt;
            }
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        return code;
    }

    std::string stateFile() const {
        return installation_.accountFile().substr(0, installation_.accountFile().rfind('\\')) +
               "\\quorvel-state.txt";
    }
    bool hasStateFile() const { return pathIsThere(stateFile()); }

    explicit HeadlessRun(const std::string& folderName = std::string("账户") + kTrailBackslash)
        : installation_(folderName) {}

    Installation installation_;
    // What no output may show: --status shows the user names, never the passwords.
    std::vector<std::string> secrets_ = kSecrets;
    // The account file that each run reads and must leave as it was, when not the one beside the
    // program.
    std::string accountsRead_;
    LoopbackHttpServer internet_;
    std::atomic<DWORD> processId_{0};
    std::atomic<PipeCapture*> output_{nullptr};  // the standard output of the run under way
    std::atomic<bool> windowSeen_{false};
};

}  // namespace quorvel::test
