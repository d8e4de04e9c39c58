// "quorvel --watch" as a service manager starts it: the real program with no display, its requests
// going through a proxy on 127.0.0.1 that stands for the provider and its echo; its first run, its
// end on a signal, its claim on the account file, its reaction to a changed peizhi.ini, and, in a
// network namespace of the test's own, to an address added to the machine.
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "process_harness.h"

namespace quorvel::test {
namespace {

const std::string kEcho = "GET http://ip.3322.net/";
const std::string kUpdate = "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=";
const std::string kHome = kUpdate + "home.example.net&myip=192.0.2.10&wildcard=OFF";
const std::string kOffice = kUpdate + "office.example.org&myip=&wildcard=OFF";
const std::string kTest = kUpdate + "\xB2\xE2\xCA\xD4.example.net&myip=192.0.2.30&wildcard=OFF";
const std::string kAdded = kUpdate + "added.example.com&myip=192.0.2.50&wildcard=OFF";

class WatchProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFileBytes(installation_.accountFile(), kCraftedFile);
        ::chmod(installation_.accountFile().c_str(), 0600);
        echo("203.0.113.7");
    }

    // The echo's answer from now on; the provider confirms every update, but hangs on one host.
    void echo(const std::string& address, const std::string& hangOn = "") {
        proxy_.answer([address, hangOn](const std::string& request) {
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return httpReply(200, address + "\n");
            }
            if (!hangOn.empty() && request.find("hostname=" + hangOn) != std::string::npos) {
                return silence();
            }
            return httpReply(200, "good " + address);
        });
    }

    // A watch of the test's installation, with the test's delays (QUORVEL_WATCH_DELAYS_MS).
    std::unique_ptr<Child> startWatch(const std::string& delays = "") {
        installation_.arguments = {"--watch"};
        std::vector<std::string> environment = {"http_proxy=http://" + proxy_.hostPort(),
                                                "no_proxy="};
        if (!delays.empty()) {
            environment.push_back("QUORVEL_WATCH_DELAYS_MS=" + delays);
        }
        return installation_.start(std::nullopt, environment);
    }

    // The request lines (without the HTTP version) received so far.
    std::vector<std::string> requestLines() const {
        std::vector<std::string> lines;
        for (const std::string& request : proxy_.requests()) {
            lines.push_back(request.substr(0, request.find(" HTTP/")));
        }
        return lines;
    }

    // Waits, within a bound that only a broken program reaches, until `count` requests of the
    // line have come.
    bool waitForLine(const std::string& line, long count = 1) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<std::string> lines = requestLines();
            if (std::count(lines.begin(), lines.end(), line) >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string stateFile() const { return installation_.dir().file("quorvel-state.txt"); }
    std::string out() const { return readFileBytes(installation_.dir().file("quorvel.out")); }

    Installation installation_;
    LoopbackHttpServer proxy_;
};

TEST_F(WatchProcess, RunsAtItsStartAndASignalEndsItWithExitCodeZeroAndTheRecordsSaved) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove(stateFile());
        const std::size_t before = proxy_.requests().size();
        // The office's request hangs until the signal comes.
        echo("203.0.113.7", "office.");
        const auto watch = startWatch();
        ASSERT_TRUE(waitForLine(kOffice, static_cast<long>(before == 0 ? 1 : 2)));
        watch->signal(signal);
        const std::optional<int> status = watch->waitForExit();
        ASSERT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << installation_.errors();
        const std::vector<std::string> lines = requestLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
                  (std::vector<std::string>{kEcho, kHome, kOffice}));
        EXPECT_EQ(out(), "home.example.net " + u8(u8"更新成功!\n") + "office.example.org " +
                             u8(u8"已中止 (下次运行再发送)\n"));
        // The home account's record was saved: the next run does not send it again.
        const std::string state = readFileBytes(stateFile());
        EXPECT_NE(state.find("home.example.net"), std::string::npos) << state;
        EXPECT_EQ(state.find("office.example.org"), std::string::npos) << state;
        EXPECT_EQ(installation_.errors(), "");
    }
}

TEST_F(WatchProcess, ASecondWatchOnTheSameFileRefusesUntilTheFirstHasEnded) {
    const auto first = startWatch();
    ASSERT_TRUE(waitForLine(kTest));
    const auto second = startWatch();
    const std::optional<int> refused = second->waitForExit();
    EXPECT_TRUE(exitedWith(refused, 1)) << describe(refused);
    EXPECT_NE(installation_.errors().find(u8(u8"已有一个 --watch 在为 ")), std::string::npos)
        << installation_.errors();
    EXPECT_NE(installation_.errors().find(installation_.accountFile()), std::string::npos)
        << installation_.errors();
    EXPECT_EQ(requestLines().size(), 4u) << "the refused watch sent nothing";

    first->signal(SIGTERM);
    ASSERT_TRUE(exitedWith(first->waitForExit(), 0));
    // Once the first has ended, a new watch takes the file; its first run asks the echo.
    const auto next = startWatch();
    ASSERT_TRUE(waitForLine(kEcho, 2));
    next->signal(SIGTERM);
    EXPECT_TRUE(exitedWith(next->waitForExit(), 0)) << installation_.errors();
}

// An account added to peizhi.ini is sent without waiting for the backstop: saved as the window
// saves (a new file renamed over the old one) or as an editor writes in place.
TEST_F(WatchProcess, AnAccountAddedToTheFileIsSentSoon) {
    const std::string added = kCraftedFile + "\r\nwu|pw5|added.example.com|192.0.2.50\r\n";
    const struct {
        const char* name;
        std::function<void(const std::string& file)> save;
    } saves[] = {
        {"renamed over it",
         [&added](const std::string& file) {
             writeFileBytes(file + ".new", added);
             std::filesystem::rename(file + ".new", file);
         }},
        {"written in place", [&added](const std::string& file) { writeFileBytes(file, added); }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        std::filesystem::remove(stateFile());
        writeFileBytes(installation_.accountFile(), kCraftedFile);
        const long before = static_cast<long>(requestLines().size());
        const auto watch = startWatch("100,500");
        ASSERT_TRUE(waitForLine(kTest, before == 0 ? 1 : 2));
        save.save(installation_.accountFile());
        // The backstop is five minutes away: only the file's change can send it in time.
        ASSERT_TRUE(waitForLine(kAdded, before == 0 ? 1 : 2)) << installation_.errors();
        watch->signal(SIGTERM);
        EXPECT_TRUE(exitedWith(watch->waitForExit(), 0)) << installation_.errors();
        const std::vector<std::string> lines = requestLines();
        const std::vector<std::string> first(lines.begin() + before, lines.begin() + before + 4);
        EXPECT_EQ(first, (std::vector<std::string>{kEcho, kHome, kOffice, kTest}));
        // After it, the added account alone is sent: those that the first run confirmed are not
        // sent again. (The machine's own address changes may add runs that ask only the echo.)
        const std::vector<std::string> later(lines.begin() + before + 4, lines.end());
        EXPECT_EQ(std::count(later.begin(), later.end(), kAdded), 1)
            << testing::PrintToString(later);
        EXPECT_EQ(std::count(later.begin(), later.end(), kEcho) + 1,
                  static_cast<long>(later.size()))
            << testing::PrintToString(later);
    }
}

// Runs `body` on a thread of its own inside a new network namespace whose loopback interface is
// up; what it starts (the proxy's threads, the program, ip) lives in that namespace too.
// Returns why it could not, empty when it ran.
std::string inNetworkNamespace(const std::function<void()>& body) {
    std::string problem;
    std::thread inside([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            problem = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            return;
        }
        Child up({"ip", "link", "set", "lo", "up"}, Child::Options{childEnvironment(std::nullopt)});
        if (!exitedWith(up.waitForExit(), 0)) {
            problem = "ip link set lo up failed";
            return;
        }
        body();
    });
    inside.join();
    return problem;
}

// Runs ip with the commands of a batch file, all in one process, so that they come as a burst.
bool runIp(const TempDir& dir, const std::string& commands) {
    const std::string batch = dir.file("ip-batch");
    writeFileBytes(batch, commands);
    Child ip({"ip", "-batch", batch}, Child::Options{childEnvironment(std::nullopt)});
    return exitedWith(ip.waitForExit(), 0);
}

// Addresses added to and removed from an interface reach the provider after the settle delay (the
// default five seconds here), without waiting for the backstop; a burst of changes gives one run.
TEST(WatchNetworkNamespace, AddressesAddedAndRemovedLeadToOneRunEach) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a network namespace of the test's own needs root (CI runs as root)";
    }
    const struct {
        const char* name;
        std::string ipCommands;
        std::string echoAfter;  // the public address that the echo tells from then on
        bool runs = true;
    } steps[] = {
        {"a public address added", "addr add 198.51.100.4/32 dev lo\n", "198.51.100.4"},
        {"a burst: three private addresses added at once",
         "addr add 10.1.0.1/32 dev lo\naddr add 10.1.0.2/32 dev lo\naddr add 10.1.0.3/32 dev lo\n",
         "198.51.100.5"},
        {"the public address removed", "addr del 198.51.100.4/32 dev lo\n", "198.51.100.6"},
        // As a router's advertisement renews them; the address was there before the watch.
        {"an address's lifetimes renewed",
         "addr change 2001:db8::7/128 dev lo valid_lft 2000 preferred_lft 2000\n", "198.51.100.6",
         false},
    };
    std::vector<std::chrono::milliseconds> took;
    const std::string problem = inNetworkNamespace([&steps, &took] {
        Installation installation;
        writeFileBytes(installation.accountFile(), "li|pw2|office.example.org|\r\n");
        ::chmod(installation.accountFile().c_str(), 0600);
        LoopbackHttpServer proxy;  // its sockets are the namespace's
        std::mutex mutex;
        std::string echoed = "203.0.113.7";
        proxy.answer([&mutex, &echoed](const std::string& request) {
            std::lock_guard lock(mutex);
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return httpReply(200, echoed + "\n");
            }
            return httpReply(200, "good " + echoed);
        });
        ASSERT_TRUE(runIp(installation.dir(),
                          "addr add 2001:db8::7/128 dev lo valid_lft 1000 preferred_lft 1000\n"));
        installation.arguments = {"--watch"};
        // The default settle delay; runs may follow each other after a second.
        const auto watch =
            installation.start(std::nullopt, {"http_proxy=http://" + proxy.hostPort(),
                                              "no_proxy=", "QUORVEL_WATCH_DELAYS_MS=5000,1000"});
        ASSERT_TRUE(proxy.waitForRequests(2));  // the echo and the office's update
        std::size_t expected = 2;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            {
                std::lock_guard lock(mutex);
                echoed = step.echoAfter;
            }
            const auto changedAt = std::chrono::steady_clock::now();
            ASSERT_TRUE(runIp(installation.dir(), step.ipCommands));
            if (!step.runs) {
                continue;  // the quiet time below shows that no run follows
            }
            // The backstop is five minutes away: only the change can send it in time.
            expected += 2;
            ASSERT_TRUE(proxy.waitForRequests(expected)) << installation.errors();
            took.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - changedAt));
        }
        // Longer than the settle delay and the spacing: a second run for any change would come.
        std::this_thread::sleep_for(std::chrono::seconds(7));
        std::vector<std::string> lines;
        for (const std::string& request : proxy.requests()) {
            lines.push_back(request.substr(0, request.find(" HTTP/")));
        }
        EXPECT_EQ(lines, (std::vector<std::string>{kEcho, kOffice, kEcho, kOffice, kEcho, kOffice,
                                                   kEcho, kOffice}));
        watch->signal(SIGTERM);
        EXPECT_TRUE(exitedWith(watch->waitForExit(), 0)) << installation.errors();
        EXPECT_NE(readFileBytes(installation.dir().file("quorvel-state.txt")).find("198.51.100.6"),
                  std::string::npos);
    });
    ASSERT_EQ(problem, "");
    for (std::size_t i = 0; i < took.size(); ++i) {
        std::cout << "[ measured ] " << steps[i].name
                  << ", to the office's update request: " << took[i].count()
                  << " ms (settle delay 5000 ms)\n";
    }
}

}  // namespace
}  // namespace quorvel::test
