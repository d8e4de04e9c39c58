// What the process tests share: a copy of the built executable started as a process on its own
// Xvfb server, driven with real key presses and clicks from xdotool, and its end checked.
#pragma once
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/linux/child_process.h"
#include "platform/connectivity.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace quorvel::test {

// An Xvfb server of the test's own on a display number that the server picks itself as free.
class VirtualDisplay {
  public:
    explicit VirtualDisplay(const TempDir& dir) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return;
        }
        Child::Options options{childEnvironment(std::nullopt), "/dev/null", dir.file("xvfb.err"),
                               ends[1]};
        server_.emplace(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(Child::kPassedFd),
                                     "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
            options);
        ::close(ends[1]);
        // The server writes the number once it accepts connections.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        while (number.find('\n') == std::string::npos && server_->running()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{ends[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char chunk[16];
            const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            number.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(ends[0]);
        if (number.find('\n') != std::string::npos) {
            name_ = ":" + number.substr(0, number.find('\n'));
        }
    }
    ~VirtualDisplay() {
        if (server_) {
            server_->terminate();
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server did not come up.
    const std::string& name() const { return name_; }

  private:
    std::optional<Child> server_;
    std::string name_;
};

// The leak suppressions, copied once into a folder of the test program's own that every user may
// enter: the program may run as another user, and the source tree may lie in a folder that only
// its owner can enter (as one that mktemp -d makes).
inline const std::string& leakSuppressionsFile() {
    static const TempDir folder;
    static const std::string path = [] {
        const std::string copy = folder.file("leak_suppressions.txt");
        std::filesystem::copy_file(QUORVEL_LEAK_SUPPRESSIONS, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return copy;
    }();
    return path;
}

// The test's folder with a copy of the program and its window's module in it, so that peizhi.ini is
// the folder's.
class Installation {
  public:
    // A portable copy, as the build folder keeps it.
    Installation() {
        std::filesystem::copy_file(QUORVEL_EXECUTABLE, program());
        std::filesystem::copy_file(QUORVEL_WINDOW_MODULE, windowModule());
    }
    // From now on the program is the copy that an install puts in place, which keeps its files in
    // the user's settings folder.
    void becomeInstalledCopy() const {
        std::filesystem::copy_file(QUORVEL_INSTALLED_EXECUTABLE, program(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string program() const { return dir_.file("quorvel"); }
    std::string windowModule() const { return dir_.file("quorvel-window.so"); }
    std::string accountFile() const { return dir_.file("peizhi.ini"); }
    const TempDir& dir() const { return dir_; }
    // Words put before the program on its command line, such as setpriv to run it as another user.
    std::vector<std::string> launcher;
    // Words put after the program on its command line, such as "--update".
    std::vector<std::string> arguments;
    // A descriptor handed down as standard output instead of the file quorvel.out, such as a pipe.
    int stdoutFd = -1;
    // Variables ("NAME=value") that the program gets instead of the test's own of that name, such
    // as TMPDIR.
    std::vector<std::string> ownEnvironment;
    std::string errors() const { return readFileBytes(dir_.file("quorvel.err")); }

    // By default the program has no network at all. A test that gives it one names its provider
    // through the proxy variables, so that every request it makes stays on this machine.
    std::unique_ptr<Child> start(const std::optional<std::string>& display,
                                 const std::vector<std::string>& proxyEnvironment = {}) const {
        std::vector<std::string> environment = childEnvironment(display);
        for (const std::string& own : ownEnvironment) {
            const std::string name = own.substr(0, own.find('=') + 1);
            std::erase_if(environment,
                          [&name](const std::string& v) { return v.starts_with(name); });
            environment.push_back(own);
        }
        environment.insert(environment.end(), proxyEnvironment.begin(), proxyEnvironment.end());
        // Under AddressSanitizer: leaks of system libraries are not the program's.
        // The dynamic TLS blocks of the libraries that the window's module brings in with dlopen
        // are not followed by the runtime's __tls_get_addr hook: GCC 12's runtime takes a block
        // that starts 16 bytes into a page for glibc 2.19's layout and reads its bounds from the
        // allocator's chunk header in front of it. Qt's D-Bus thread gets such a block every run,
        // and now and then (more often on a loaded machine) that thread is still exiting, after
        // Qt's exit routine waited for it, when the leak check starts: the check then scans the
        // made-up range and its tracer dies of SIGSEGV. The blocks stay reachable through each
        // thread's own TLS, so every leak is still found without the hook.
        std::string leakOptions = "intercept_tls_get_addr=0:suppressions=" + leakSuppressionsFile();
        for (auto variable = environment.begin(); variable != environment.end(); ++variable) {
            if (variable->starts_with("LSAN_OPTIONS=")) {
                leakOptions = variable->substr(13) + ":" + leakOptions;
                environment.erase(variable);
                break;
            }
        }
        environment.push_back("LSAN_OPTIONS=" + leakOptions);
        std::vector<std::string> command = launcher;
        command.push_back(program());
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<Child>(
            command, Child::Options{environment, dir_.file("quorvel.out"), dir_.file("quorvel.err"),
                                    -1, proxyEnvironment.empty(), stdoutFd});
    }

  private:
    TempDir dir_;
};

// Client-area points inside the controls of the window's fixed layout: the entry boxes of the
// group box at (512, 1), and its add button.
struct Point {
    int x;
    int y;
};
constexpr Point kUserNameBox{512 + 12 + 47, 1 + 36 + 10};
constexpr Point kPasswordBox{512 + 12 + 47, 1 + 80 + 10};
constexpr Point kDomainBox{512 + 12 + 47, 1 + 124 + 10};
constexpr Point kIpBox{512 + 12 + 47, 1 + 168 + 10};
constexpr Point kAddButton{512 + 20 + 40, 1 + 194 + 10};
constexpr Point kUpdateButton{532 + 40, 231 + 10};

// A started program on its own display, driven with xdotool. Every step is traced, so that a
// failure says which step failed and what the tools and the program wrote.
class Session {
  public:
    Session(const Installation& installation, const std::string& display,
            const std::vector<std::string>& proxyEnvironment = {})
        : installation_(installation), display_(display) {
        program_ = installation.start(display, proxyEnvironment);
    }

    Child& program() { return *program_; }

    // One xdotool command; its standard output, or nullopt when it failed or did not finish
    // within the bound.
    std::optional<std::string> xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        return tool(arguments);
    }

    // One X tool (xdotool, xwininfo, xprop) on the session's display, traced as xdotool is.
    std::optional<std::string> tool(const std::vector<std::string>& arguments) {
        // Apart from the program's folder, which a test may make read-only.
        const std::string output = tools_.file("xdotool.out");
        const std::string errors = tools_.file("xdotool.err");
        Child tool(arguments, Child::Options{childEnvironment(display_), output, errors});
        const auto status = tool.waitForExit();
        std::string step;
        for (const std::string& argument : arguments) {
            step += argument + " ";
        }
        trace_ += step + "-> " + describe(status) + "\n" + readFileBytes(errors);
        if (!exitedWith(status, 0)) {
            return std::nullopt;
        }
        return readFileBytes(output);
    }

    // The first visible window whose name matches, waiting for one to show. A search walks every
    // window of the server, and xdotool gives up with an X error when one of them goes away under
    // it, as the toolkit's short-lived windows do at start-up; such a search is run again.
    std::string visibleWindow(const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto found = xdotool({"search", "--sync", "--onlyvisible", "--name", name});
            if (found && !found->empty()) {
                return found->substr(0, found->find('\n'));
            }
            if (!program_->running()) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    // The program's main window once it is shown, with the keyboard focus given to it. Without a
    // network the program says so in a message box before its window shows; the box is closed
    // with Enter, as a user would close it.
    std::string focusMainWindow() {
        std::string window = visibleWindow(".");
        if (window.empty()) {
            return {};
        }
        const auto name = xdotool({"getwindowname", window});
        if (!name) {
            return {};
        }
        if (!name->starts_with("Quorvel")) {
            if (!xdotool({"windowfocus", "--sync", window}) || !xdotool({"key", "Return"})) {
                return {};
            }
            window = visibleWindow("^Quorvel");
            if (window.empty()) {
                return {};
            }
        }
        if (!xdotool({"windowfocus", "--sync", window})) {
            return {};
        }
        window_ = window;
        return window;
    }

    bool click(Point point) {
        return xdotool({"mousemove", "--window", window_, std::to_string(point.x),
                        std::to_string(point.y), "click", "1"})
            .has_value();
    }
    bool key(const std::string& keys) { return xdotool({"key", keys}).has_value(); }
    bool type(const std::string& text) { return xdotool({"type", text}).has_value(); }

    // The main window, once focusMainWindow found it.
    const std::string& window() const { return window_; }

    // What happened so far, for a failure message.
    std::string report() const {
        constexpr std::size_t kKept = 6000;  // the last steps are the ones that tell
        const std::string steps =
            trace_.size() > kKept ? "...\n" + trace_.substr(trace_.size() - kKept) : trace_;
        return "steps:\n" + steps + "program's standard error:\n" + installation_.errors();
    }

  private:
    const Installation& installation_;
    std::string display_;
    std::unique_ptr<Child> program_;
    std::string window_;
    std::string trace_;
    TempDir tools_;
};

// A file as another program would have left it: GBK, CR LF, a row without IP, a GBK character
// whose second byte is "|" (0x81 0x7C, in the password), a line too short to be an account, and
// a last line without its CR LF.
inline const std::string kCraftedFile =
    std::string("\xD5\xC5\xC8\xFD|mi\x81\x7Cma|home.example.net|192.0.2.10\r\n") +
    "li|pw2|office.example.org|\r\n" + "short|line\r\n" +
    "\xC0\xEE\xCB\xC4|pw3|\xB2\xE2\xCA\xD4.example.net|192.0.2.30";
// The same accounts as the program saves them, the short line kept in its place.
inline const std::string kSavedRows =
    std::string("\xD5\xC5\xC8\xFD|mi\x81\x7Cma|home.example.net|192.0.2.10\r\n") +
    "li|pw2|office.example.org|\r\n" + "short|line\r\n" +
    "\xC0\xEE\xCB\xC4|pw3|\xB2\xE2\xCA\xD4.example.net|192.0.2.30\r\n";

// A copy of the program in a folder of its own, started on a display of its own.
class QuorvelWindowTest : public ::testing::Test {
  protected:
    // Starts the program and waits until its main window is shown and has the keyboard focus.
    void startAndFocus(const std::vector<std::string>& proxyEnvironment = {},
                       bool withWindowManager = false) {
        ASSERT_NO_FATAL_FAILURE(start(proxyEnvironment, withWindowManager));
        ASSERT_FALSE(session_->focusMainWindow().empty()) << session_->report();
    }
    // Starts the program on a display of its own and waits for nothing.
    void start(const std::vector<std::string>& proxyEnvironment = {},
               bool withWindowManager = false) {
        display_ = std::make_unique<VirtualDisplay>(installation_.dir());
        ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
        if (withWindowManager) {
            windowManager_ = std::make_unique<Child>(
                std::vector<std::string>{"openbox", "--sm-disable"},
                Child::Options{childEnvironment(display_->name()), "/dev/null",
                               installation_.dir().file("openbox.err")});
            ASSERT_TRUE(waitForWindowManager())
                << readFileBytes(installation_.dir().file("openbox.err"));
        }
        session_ = std::make_unique<Session>(installation_, display_->name(), proxyEnvironment);
    }
    // Waits for the program to end and checks that it ended as a normal close does.
    void expectNormalEnd() {
        const auto status = session_->program().waitForExit();
        EXPECT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << session_->report();
    }
    Session& session() { return *session_; }
    const std::string& displayName() const { return display_->name(); }
    std::string accountFileBytes() const { return readFileBytes(installation_.accountFile()); }

    Installation installation_;

  private:
    // A window manager announces itself on the root window once it manages windows.
    bool waitForWindowManager() {
        const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
        while (std::chrono::steady_clock::now() < deadline && windowManager_->running()) {
            const std::string output = installation_.dir().file("xprop.out");
            Child xprop({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"},
                        Child::Options{childEnvironment(display_->name()), output});
            if (exitedWith(xprop.waitForExit(), 0) &&
                readFileBytes(output).find("window id") != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<Child> windowManager_;  // ends before the display does
    std::unique_ptr<Session> session_;
};

}  // namespace quorvel::test
