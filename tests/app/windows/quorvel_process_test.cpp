// The whole program as a user meets it on Windows: a copy of quorvel.exe in a folder of its own
// beside a crafted peizhi.ini, started as a process, driven through its windows from this one, and
// closed; then its file's bytes and its exit code are checked. A loopback provider, named to the
// program as its proxy, stands for the Internet.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_http_server.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "support/windows/process_start.h"
#include "ui/window_layout.h"
#include "ui/windows/main_window.h"
#include "ui/windows/win32_test_support.h"

namespace quorvel::test {
namespace {

// Bounds for things that take well under a second; they only turn a hang into a failure.
constexpr DWORD kWaitBoundMs = 30000;

// The exit code of a program that the test had to kill: none of the program's own.
constexpr UINT kKilledExitCode = 99;

// Windows' code pages: Simplified Chinese (GBK), and the US one of the original PC.
constexpr UINT kGbkCodePage = 936;
constexpr UINT kUsCodePage = 437;

// A GBK character whose second byte is 0x5C, the byte of the backslash: the program must not take
// it for a separator when it finds its own folder.
constexpr char kTrailBackslash[] = "\x95\x5C";

// What the crafted file holds, and what the program must write back when closed untouched: lines
// of fewer than three fields are skipped, a fifth field drops the IP, a GBK character whose second
// byte is "|" stays whole.
const std::string kCraftedFile =
    "user|pass|home.example.net|203.0.113.7\r\n"
    "用户|密码|测试.example.net|\r\n"
    "a\x81|b|c\x95|d|dom|\r\n"
    "only|two\r\n"
    "\r\n"
    "five|fields|here|x|y\r\n"
    "last|line|without|end";
const std::string kSavedFile =
    "user|pass|home.example.net|203.0.113.7\r\n"
    "用户|密码|测试.example.net|\r\n"
    "a\x81|b|c\x95|d|dom|\r\n"
    "five|fields|here|\r\n"
    "last|line|without|end\r\n";
constexpr int kCraftedRows = 5;

// Waits, the program's windows being another process's, without serving messages of this one.
bool waitFor(const std::function<bool()>& condition) {
    return waitWithoutMessages(condition, std::chrono::milliseconds(kWaitBoundMs));
}

// The Windows form of a host path, for a file that the build names by its Linux path.
// Wine: the host's root is drive Z:.
std::string windowsPathOf(std::string path) {
    if (!path.empty() && path[0] == '/') {
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        path = "Z:" + path;
    }
    return path;
}

// A copy of quorvel.exe in a folder of its own, whose name holds a GBK character ending in 0x5C.
class Installation {
  public:
    Installation() {
        folder_ = dir_.path() + "\\账户" + kTrailBackslash;
        ::CreateDirectoryA(folder_.c_str(), nullptr);
        ::CopyFileA(windowsPathOf(QUORVEL_EXECUTABLE).c_str(), program().c_str(), FALSE);
    }
    std::string program() const { return folder_ + "\\quorvel.exe"; }
    std::string accountFile() const { return folder_ + "\\peizhi.ini"; }
    bool hasAccountFile() const {
        return ::GetFileAttributesA(accountFile().c_str()) != INVALID_FILE_ATTRIBUTES;
    }

  private:
    TempDir dir_;
    std::string folder_;
};

// This process's environment block with the HTTP proxy set to the host and port.
// Wine: WinINet takes the system's proxy from the environment's http_proxy; Windows itself keeps
// it in the Internet settings.
std::string environmentWithProxy(const std::string& proxy) {
    std::string environment;
    for (const char* entry = ::GetEnvironmentStringsA(); *entry != '\0';
         entry += std::strlen(entry) + 1) {
        const std::string variable = entry;
        if (!variable.starts_with("http_proxy=") && !variable.starts_with("no_proxy=")) {
            environment += variable + '\0';
        }
    }
    environment += "http_proxy=http://" + proxy + '\0';
    environment += '\0';
    return environment;
}

// The started program, killed at the end of the test if it is still running.
class Program {
  public:
    // Starts the program with the HTTP proxy set to the host and port.
    Program(const Installation& installation, const std::string& proxy) {
        std::string environment = environmentWithProxy(proxy);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        started_ =
            test::startProcess(installation.program(), "\"" + installation.program() + "\"", false,
                               0, environment.data(), startup, process_, whyNotStarted_);
    }
    ~Program() {
        if (started_ && running()) {
            ::TerminateProcess(process_.hProcess, kKilledExitCode);
            ::WaitForSingleObject(process_.hProcess, kWaitBoundMs);
        }
        if (started_) {
            ::CloseHandle(process_.hThread);
            ::CloseHandle(process_.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    const std::string& whyNotStarted() const { return whyNotStarted_; }
    bool running() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

    // The program's exit code once it has ended by itself within the bound.
    std::optional<DWORD> exitCode(DWORD boundMs = kWaitBoundMs) const {
        if (::WaitForSingleObject(process_.hProcess, boundMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    // The program's top-level window of the class, or null.
    HWND topLevel(const std::string& windowClass) const {
        struct Search {
            DWORD processId;
            std::string windowClass;
            HWND found;
        } search{process_.dwProcessId, windowClass, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(window, &owner);
                if (owner == s->processId && className(window) == s->windowClass) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    HWND mainWindow() const { return topLevel(kMainWindowClass); }
    HWND messageBox() const { return topLevel(kDialogWindowClass); }

    // Waits until a message box is shown, and returns it. A box gets its title and text while it
    // is set up, before it is shown.
    HWND shownMessageBox() const {
        HWND box = nullptr;
        waitFor([&] {
            box = messageBox();
            return box != nullptr && ::IsWindowVisible(box);
        });
        return box != nullptr && ::IsWindowVisible(box) ? box : nullptr;
    }

    // Waits until the main window is shown, and returns it.
    HWND shownMainWindow() const {
        HWND window = nullptr;
        waitFor([&] {
            window = mainWindow();
            return window != nullptr && ::IsWindowVisible(window);
        });
        return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
    }

    // The text of one cell of the program's list, read in the program's own memory as the list
    // view needs it.
    std::string cell(HWND list, int row, int column) const {
        constexpr SIZE_T kTextSize = 4096;
        void* remote = ::VirtualAllocEx(process_.hProcess, nullptr, sizeof(LVITEMA) + kTextSize,
                                        MEM_COMMIT, PAGE_READWRITE);
        if (remote == nullptr) {
            return "<no memory>";
        }
        char* remoteText = static_cast<char*>(remote) + sizeof(LVITEMA);
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = remoteText;
        item.cchTextMax = kTextSize;
        ::WriteProcessMemory(process_.hProcess, remote, &item, sizeof item, nullptr);
        const LRESULT length = ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                              reinterpret_cast<LPARAM>(remote));
        std::string text(kTextSize, '\0');
        ::ReadProcessMemory(process_.hProcess, remoteText, text.data(), kTextSize, nullptr);
        ::VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

  private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    std::string whyNotStarted_;
};

int rowCount(HWND list) {
    return static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

// The lParam of WM_KEYDOWN and WM_KEYUP for Esc: a repeat count of 1 and Esc's scan code (1) in
// bits 16-23; a release also sets the key's previous state (bit 30) and the transition (bit 31).
constexpr LPARAM kEscScanCode = LPARAM{0x01} << 16;
constexpr LPARAM kEscPressed = 1 | kEscScanCode;
constexpr LPARAM kEscReleased = kEscPressed | LPARAM{1} << 30 | LPARAM{1} << 31;

void pressEsc(HWND target) {
    ::PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, kEscPressed);
    ::PostMessageA(target, WM_KEYUP, VK_ESCAPE, kEscReleased);
}

void typeInto(HWND main, const char* box, const std::string& text) {
    ::SendMessageA(findControl(main, box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void click(HWND main, const char* button) {
    ::PostMessageA(findControl(main, button), BM_CLICK, 0, 0);
}

// Types an account without an IP into the boxes and presses "添加".
void addAccount(HWND main, const std::string& userName, const std::string& password,
                const std::string& domain) {
    typeInto(main, "编辑框_用户名", userName);
    typeInto(main, "编辑框_密码", password);
    typeInto(main, "编辑框_域名", domain);
    click(main, "按钮1");
}

// The provider's answers as the proxy sees the requests: the probe page, the IP echo and the
// updates (whose answer the test chooses).
void actAsTheInternet(LoopbackHttpServer& proxy, const Reply& updateReply) {
    proxy.answer([updateReply](const std::string& request) {
        if (request.starts_with("GET http://ip.3322.net:80/ ")) {
            return httpReply(200, "203.0.113.9");
        }
        if (request.find("/dyndns/update") != std::string::npos) {
            return updateReply;
        }
        return httpReply(200, "<html>home page</html>");
    });
}

TEST(QuorvelProcess, OfflineStartShowsTheBoxBeforeTheWindowAndEscSavesTheFileAsLoaded) {
    Installation installation;
    writeFileBytes(installation.accountFile(), kCraftedFile);
    const RefusedPort offline;  // the probe's proxy refuses: no Internet
    Program program(installation, offline.hostPort());
    ASSERT_TRUE(program.started()) << program.whyNotStarted();

    const HWND box = program.shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), "信息：");
    EXPECT_EQ(boxText(box), "未与互联网连接！");
    // The window exists already, with the file loaded, but is shown only after the box.
    const HWND hidden = program.mainWindow();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(::IsWindowVisible(hidden));
    EXPECT_EQ(rowCount(findControl(hidden, "超级列表框1")), kCraftedRows);
    pressOk(box);

    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(windowText(main), kWindowCaption);
    const HWND list = findControl(main, "超级列表框1");
    EXPECT_EQ(program.cell(list, 1, 2), "测试.example.net");
    EXPECT_EQ(program.cell(list, 2, 0), "a\x81|b");
    pressEsc(findControl(main, "编辑框_密码"));
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), kSavedFile);
}

TEST(QuorvelProcess, EveryWayOfClosingSavesTheAccountsAndEndsWithZero) {
    const struct {
        const char* name;
        std::function<void(HWND main)> close;
    } ways[] = {
        {"Esc in the list", [](HWND main) { pressEsc(findControl(main, "超级列表框1")); }},
        {"Esc on a button", [](HWND main) { pressEsc(findControl(main, "按钮2")); }},
        {"close button", [](HWND main) { ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"close request", [](HWND main) { ::PostMessageA(main, WM_CLOSE, 0, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Installation installation;
        LoopbackHttpServer internet;
        actAsTheInternet(internet, httpReply(200, "good"));
        Program program(installation, internet.hostPort());
        const HWND main = program.shownMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(program.messageBox(), nullptr);
        addAccount(main, "用户", "p:w", "home.example.net");
        const HWND list = findControl(main, "超级列表框1");
        ASSERT_TRUE(waitFor([&] { return rowCount(list) == 1; }));
        // No IP typed: the row shows the address that the echo gave.
        EXPECT_EQ(program.cell(list, 0, 4), "203.0.113.9");
        way.close(main);
        EXPECT_EQ(program.exitCode(), 0u);
        EXPECT_EQ(readFileBytes(installation.accountFile()), "用户|p:w|home.example.net|\r\n");
    }
}

TEST(QuorvelProcess, AnUpdateRunWritesEachRowsVerdict) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "good|pass|a.example.net|\r\nbad|pass|b|\r\n");
    LoopbackHttpServer internet;
    internet.answer([](const std::string& request) {
        if (request.find("/dyndns/update") == std::string::npos) {
            return httpReply(200, "203.0.113.9");
        }
        return httpReply(200, request.find("hostname=a.example.net") != std::string::npos
                                  ? "good 203.0.113.9"
                                  : "badauth");
    });
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    click(main, "按钮2");
    const HWND list = findControl(main, "超级列表框1");
    ASSERT_TRUE(waitFor([&] { return !program.cell(list, 1, 4).empty(); }));
    EXPECT_EQ(program.cell(list, 0, 4), "更新成功!");
    EXPECT_EQ(program.cell(list, 1, 4), "用户名或密码出错,请检查!");
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    // The verdicts are never saved.
    EXPECT_EQ(readFileBytes(installation.accountFile()),
              "good|pass|a.example.net|\r\nbad|pass|b|\r\n");
}

TEST(QuorvelProcess, ClosingWhileARequestHangsSavesAndEndsAtOnceWithZero) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|hang.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet, silence());
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    const std::size_t before = internet.requests().size();
    click(main, "按钮2");
    ASSERT_TRUE(internet.waitForRequests(before + 1));
    pressEsc(main);
    // The request would keep the worker for the client's 30 s silence time-out; the program must
    // not wait for it, so it has ended well within that.
    EXPECT_EQ(program.exitCode(15000), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), "user|pass|hang.example.net|\r\n");
}

TEST(QuorvelProcess, AddRefusesATextTheFileCannotHoldWithABoxAndAddsNothing) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet, httpReply(200, "good"));
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    addAccount(main, "neu", "ab|cd", "new.example.net");
    const HWND box = program.shownMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), "信息：");
    EXPECT_EQ(boxText(box), "用户名、密码、域名和IP不能含有“|”或控制字符！");
    pressOk(box);
    ASSERT_TRUE(waitFor([&] { return program.messageBox() == nullptr; }));
    EXPECT_EQ(rowCount(findControl(main, "超级列表框1")), 1);
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), "user|pass|home.example.net|\r\n");
}

TEST(QuorvelProcess, AFileHeldOpenByAnotherProgramAtTheStartIsNotReplacedAtTheClose) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet, httpReply(200, "good"));
    // Another program holds the file open for reading and shares it with nobody.
    HANDLE holder = ::CreateFileA(installation.accountFile().c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ::CloseHandle(holder);  // the file could be replaced from now on
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(rowCount(findControl(main, "超级列表框1")), 0);
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(findControl(main, "超级列表框1")) == 1; }));
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), "user|pass|home.example.net|\r\n");
}

// "quorvel.exe --update" as Task Scheduler or a user at cmd starts it: no window, its lines on
// the standard output and error that it was handed, its outcome in the exit code.

// The accounts of the headless runs: a user name in GBK, a password holding a GBK character whose
// second byte is "|", an account that leaves its address to the provider, a line that names no
// account, and a last line without its end.
const std::string kAccounts =
    "张三|mi\x81\x7Cma|home.example.net|192.0.2.10\r\n"
    "li|pw2|office.example.org|\r\n"
    "short|line\r\n"
    "李四|pw3|测试.example.net|192.0.2.30";
// No output ever holds one of them.
const std::vector<std::string> kSecrets = {"张三", "mi\x81\x7Cma", "pw2", "李四", "pw3"};

const std::string kEcho = "GET http://ip.3322.net:80/";
const std::string kHome =
    "GET http://members.3322.net:80/dyndns/update?system=dyndns&hostname=home.example.net"
    "&myip=192.0.2.10&wildcard=OFF";
const std::string kOffice =
    "GET http://members.3322.net:80/dyndns/update?system=dyndns&hostname=office.example.org"
    "&myip=&wildcard=OFF";
const std::string kTest =
    "GET http://members.3322.net:80/dyndns/update?system=dyndns&hostname=测试.example.net"
    "&myip=192.0.2.30&wildcard=OFF";

std::string utf8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// Whether the process has a top-level window, shown or hidden.
bool hasTopLevelWindow(DWORD processId) {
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

struct HeadlessOutcome {
    std::optional<DWORD> exitCode;
    std::string out;
    std::string err;
    std::vector<std::string> requests;  // of this run, up to the protocol version
};

class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFileBytes(installation_.accountFile(), kAccounts);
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
        for (const std::string& secret : kSecrets) {
            EXPECT_EQ(outcome.out.find(secret), std::string::npos) << outcome.out;
            EXPECT_EQ(outcome.err.find(secret), std::string::npos) << outcome.err;
        }
        EXPECT_EQ(readFileBytes(installation_.accountFile()), kAccounts);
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
        if (!test::startProcess(
                installation_.program(), "\"" + installation_.program() + "\" " + arguments, true,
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
    bool hasStateFile() const {
        return ::GetFileAttributesA(stateFile().c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    Installation installation_;
    LoopbackHttpServer internet_;
    std::atomic<DWORD> processId_{0};
    std::atomic<PipeCapture*> output_{nullptr};  // the standard output of the run under way
    std::atomic<bool> windowSeen_{false};
};

TEST_F(HeadlessRun, UpdatesWithoutAWindowThenSendsOnlyWhatChanged) {
    const HeadlessOutcome first = run("--update");
    EXPECT_EQ(first.exitCode, 0u) << first.err;
    EXPECT_EQ(first.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
    EXPECT_EQ(first.out,
              "home.example.net 更新成功!\r\n"
              "office.example.org 域名IP和你外网IP已同步!\r\n"
              "测试.example.net 更新成功!\r\n");
    EXPECT_EQ(first.err, "");
    // Beside peizhi.ini: each account with a digest of its password, and its confirmation.
    const std::string state = readFileBytes(stateFile());
    EXPECT_TRUE(state.starts_with("quorvel-state 2\nconfirmed\x1Fhome.example.net\x1F张三\x1F"))
        << state;
    EXPECT_NE(state.find("\x1F\x1F"
                         "203.0.113.7\x1F\x1F"),
              std::string::npos)
        << state;
    EXPECT_EQ(state.find("pw2"), std::string::npos) << state;

    const HeadlessOutcome second = run("--update");
    EXPECT_EQ(second.exitCode, 0u) << second.err;
    EXPECT_EQ(second.requests, (std::vector<std::string>{kEcho}));
    EXPECT_EQ(second.out,
              "home.example.net IP未变化\r\n"
              "office.example.org IP未变化\r\n"
              "测试.example.net IP未变化\r\n");

    answer("198.51.100.4", "good 198.51.100.4");
    const HeadlessOutcome moved = run("--update");
    EXPECT_EQ(moved.exitCode, 0u) << moved.err;
    EXPECT_EQ(moved.requests, (std::vector<std::string>{kEcho, kOffice}));
    EXPECT_EQ(moved.out,
              "home.example.net IP未变化\r\n"
              "office.example.org 域名IP和你外网IP已同步!\r\n"
              "测试.example.net IP未变化\r\n");

    const HeadlessOutcome forced = run("--update --force");
    EXPECT_EQ(forced.exitCode, 0u) << forced.err;
    EXPECT_EQ(forced.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));

    writeFileBytes(stateFile(), "quorvel-state 2\nconfirmed\x1Fhome.example.net\x1F");  // cut
    const HeadlessOutcome damaged = run("--update");
    EXPECT_EQ(damaged.exitCode, 0u) << damaged.err;
    EXPECT_EQ(damaged.requests, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
}

TEST_F(HeadlessRun, EachOutcomeHasItsLinesAndExitCode) {
    const std::string usage =
        "无法识别的参数\r\n用法: quorvel [--update [--force] | --help | --version]\r\n";
    const struct {
        const char* name;
        std::string arguments;
        bool online;
        int updateStatus;  // of the provider's answers to updates
        DWORD exitCode;
        std::vector<std::string> requests;
        std::string out;                   // how standard output starts
        std::string err;                   // how standard error starts
        bool whole;                        // the outputs end there too
        std::optional<std::string> state;  // how the state file starts, if one is written
    } cases[] = {
        {"a refused login",
         "--update",
         true,
         401,
         1,
         {kEcho, kHome, kOffice, kTest},
         "home.example.net 用户名或密码出错,请检查! (badauth: 用户名或密码错误; 已暂停, "
         "修改该帐号或用 --force 后再发送)\r\n"
         "office.example.org 用户名或密码出错,请检查! (badauth: 用户名或密码错误; 已暂停, "
         "修改该帐号或用 --force 后再发送)\r\n"
         "测试.example.net 用户名或密码出错,请检查! (badauth: 用户名或密码错误; 已暂停, "
         "修改该帐号或用 --force 后再发送)\r\n",
         "",
         true,
         "quorvel-state 2\nheld\x1F"},
        {"a captive portal",
         "--update",
         true,
         200,
         1,
         {kEcho, kHome, kOffice, kTest},
         "home.example.net 用户名或密码出错,请检查! (不是服务商的回答)\r\n"
         "office.example.org 域名IP和你外网IP已同步!\r\n"
         "测试.example.net 用户名或密码出错,请检查! (不是服务商的回答)\r\n",
         "",
         true,
         "quorvel-state 2\nconfirmed\x1Foffice.example.org\x1F"},
        {"offline",
         "--update --force",
         false,
         200,
         1,
         {},
         "home.example.net 用户名或密码出错,请检查! (无法连接服务商)\r\n"
         "office.example.org 用户名或密码出错,请检查! (无法连接服务商)\r\n"
         "测试.example.net 用户名或密码出错,请检查! (无法连接服务商)\r\n",
         "未与互联网连接！\r\n",
         true,
         "quorvel-state 2\n"},
        {"version", "--version", true, 200, 0, {}, "quorvel 1.0\r\n", "", true, std::nullopt},
        {"help",
         "--help",
         true,
         200,
         0,
         {},
         "用法: quorvel [--update [--force] | --help | --version]\r\n",
         "",
         false,
         std::nullopt},
        {"unknown argument", "--bogus", true, 200, 2, {}, "", usage, false, std::nullopt},
        {"force alone", "--force", true, 200, 2, {}, "", usage, false, std::nullopt},
        {"an argument after update",
         "--update now",
         true,
         200,
         2,
         {},
         "",
         usage,
         false,
         std::nullopt},
        {"a password in the wrong place",
         "--update mi\x81\x7Cma",
         true,
         200,
         2,
         {},
         "",
         usage,
         false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileA(stateFile().c_str());
        answer("203.0.113.7",
               c.updateStatus == 200 ? "<html>Have a good stay!</html>" : "badauth",
               c.updateStatus);
        const RefusedPort offline;  // as the proxy, no page can be reached: no Internet
        const HeadlessOutcome outcome =
            run(c.arguments, c.online ? internet_.hostPort() : offline.hostPort());
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_EQ(outcome.requests, c.requests);
        EXPECT_TRUE(outcome.out.starts_with(c.out)) << outcome.out;
        EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
        if (c.whole) {
            EXPECT_EQ(outcome.out, c.out);
            EXPECT_EQ(outcome.err, c.err);
        }
        // A failed account is confirmed by nothing; a refused one is held.
        EXPECT_EQ(hasStateFile(), c.state.has_value());
        if (c.state && hasStateFile()) {
            EXPECT_TRUE(readFileBytes(stateFile()).starts_with(*c.state))
                << readFileBytes(stateFile());
        }
    }
}

TEST_F(HeadlessRun, BytesIntoAPipeAreInTheCodePageOfTheConsoleItWasStartedFrom) {
    // The Wine session runs in the Chinese ANSI code page, so that without a console the lines are
    // GBK too.
    ASSERT_EQ(::GetACP(), kGbkCodePage);
    const struct {
        const char* name;
        UINT consoleCodePage;  // 0: this process has no console for the program to attach to
        std::string out;
    } cases[] = {
        {"a console in UTF-8", CP_UTF8,
         utf8(u8"home.example.net 更新成功!\r\n"
              u8"office.example.org 域名IP和你外网IP已同步!\r\n"
              u8"测试.example.net 更新成功!\r\n")},
        {"a console in GBK", kGbkCodePage,
         "home.example.net 更新成功!\r\n"
         "office.example.org 域名IP和你外网IP已同步!\r\n"
         "测试.example.net 更新成功!\r\n"},
        {"no console", 0,
         "home.example.net 更新成功!\r\n"
         "office.example.org 域名IP和你外网IP已同步!\r\n"
         "测试.example.net 更新成功!\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wine: starts this test with a console that has no code page; a console of its own has.
        ::FreeConsole();
        if (c.consoleCodePage != 0) {
            ASSERT_TRUE(::AllocConsole());
            ASSERT_TRUE(::SetConsoleOutputCP(c.consoleCodePage));
        }
        const HeadlessOutcome outcome = run("--update --force");
        EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
    }
}

// The lines of this process's console screen, up to the cursor, without their trailing blanks.
std::vector<std::wstring> consoleLines() {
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

TEST_F(HeadlessRun, LinesReachTheConsoleItWasStartedFromWhateverItsCodePage) {
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole());
    // The US code page has no Chinese characters: only text handed over as UTF-16 shows them.
    ASSERT_TRUE(::SetConsoleOutputCP(kUsCodePage));
    const HeadlessOutcome outcome = run("--update", internet_.hostPort(), false);
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(consoleLines(), (std::vector<std::wstring>{
                                  L"home.example.net 更新成功!",
                                  L"office.example.org 域名IP和你外网IP已同步!",
                                  L"测试.example.net 更新成功!",
                              }));
}

TEST_F(HeadlessRun, EachAccountsLineIsOutBeforeTheNextRequestIsAnswered) {
    const std::string firstLines =
        "home.example.net 更新成功!\r\noffice.example.org 域名IP和你外网IP已同步!\r\n";
    std::atomic<bool> outBeforeLastAnswer{false};
    internet_.answer([&](const std::string& request) {
        if (request.starts_with(kTest + " ")) {
            outBeforeLastAnswer = output_.load()->waitForStart(firstLines);
            return httpReply(200, "good 192.0.2.30");
        }
        if (request.starts_with(kEcho + " ")) {
            return httpReply(200, "203.0.113.7");
        }
        return httpReply(200, request.starts_with(kOffice) ? "nochg 203.0.113.7" : "good");
    });
    const HeadlessOutcome outcome = run("--update");
    EXPECT_EQ(outcome.exitCode, 0u) << outcome.err;
    EXPECT_TRUE(outBeforeLastAnswer) << outcome.out;
    EXPECT_EQ(outcome.out, firstLines + "测试.example.net 更新成功!\r\n");
}

}  // namespace
}  // namespace quorvel::test
