// A logout or a kill while the program is still starting, before its window is shown: it ends at
// once with exit code 0 and leaves the account file as it was, whether it waits for the network or
// for the user to close its offline box.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/linux/process_harness.h"

namespace quorvel::test {
namespace {

// Runs `work` on a thread of its own that has entered a new network namespace, in which loopback
// and a pair of linked interfaces are up: a program started there sees a network connection, and
// its requests reach only servers made there. Returns why the namespace could not be made, or
// nothing.
std::optional<std::string> inPrivateNetwork(const TempDir& dir, const std::function<void()>& work) {
    std::optional<std::string> failure;
    std::thread([&] {
        // Only this thread, and what it starts, changes namespace.
        if (::unshare(CLONE_NEWNET) != 0) {
            failure = std::string("cannot make a network namespace: ") + std::strerror(errno);
            return;
        }
        const std::vector<std::vector<std::string>> steps{
            {"ip", "link", "set", "lo", "up"},
            {"ip", "link", "add", "quorvel0", "type", "veth", "peer", "name", "quorvel1"},
            {"ip", "addr", "add", "192.0.2.1/24", "dev", "quorvel0"},
            {"ip", "link", "set", "quorvel0", "up"},
            {"ip", "link", "set", "quorvel1", "up"}};
        for (const auto& step : steps) {
            Child tool(step, Child::Options{childEnvironment(std::nullopt), "/dev/null",
                                            dir.file("ip.err")});
            if (!exitedWith(tool.waitForExit(), 0)) {
                failure = step[1] + " " + step[2] + " failed: " + readFileBytes(dir.file("ip.err"));
                return;
            }
        }
        work();
    }).join();
    return failure;
}

enum class Waiting { ForTheNetwork, ForTheOfflineBox };

struct SignalCase {
    int signal;
    Waiting waiting;
};

std::string nameOf(const SignalCase& signalCase) {
    const std::string signal = signalCase.signal == SIGTERM  ? "Sigterm"
                               : signalCase.signal == SIGINT ? "Sigint"
                                                             : "Sighup";
    return signal + (signalCase.waiting == Waiting::ForTheNetwork ? "WhileLookingUp"
                                                                  : "WhileOfflineBoxShows");
}

void PrintTo(const SignalCase& signalCase, std::ostream* out) {
    *out << nameOf(signalCase);
}

std::string caseName(const ::testing::TestParamInfo<SignalCase>& info) {
    return nameOf(info.param);
}

class StartUpSignalTest : public ::testing::TestWithParam<SignalCase> {
  protected:
    void expectEndedAndFileUntouched(Child& program) {
        program.signal(GetParam().signal);
        // The bound only turns a hang into a failure.
        const auto status = program.waitForExit();
        EXPECT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << installation_.errors();
        EXPECT_EQ(readFileBytes(installation_.accountFile()), kCraftedFile);
    }

    Installation installation_;
};

TEST_P(StartUpSignalTest, EndsWithExitCodeZeroAndLeavesTheFileAsItWas) {
    // Rows that a save would change: the file must not be written at all.
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    VirtualDisplay display(installation_.dir());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";

    if (GetParam().waiting == Waiting::ForTheOfflineBox) {
        // Without a network the start-up shows its box before the window.
        Session session(installation_, display.name());
        const std::string box = session.visibleWindow(".");
        ASSERT_FALSE(box.empty()) << session.report();
        const auto name = session.xdotool({"getwindowname", box});
        ASSERT_TRUE(name && !name->starts_with("Quorvel")) << session.report();
        expectEndedAndFileUntouched(session.program());
        return;
    }

    // The probe page and the echo stand behind a proxy that never answers: the start-up waits.
    std::optional<LoopbackHttpServer> proxy;
    std::unique_ptr<Child> program;
    const auto failure = inPrivateNetwork(installation_.dir(), [&] {
        proxy.emplace();
        proxy->answerAlways(silence());
        program = installation_.start(display.name(),
                                      {"http_proxy=http://" + proxy->hostPort(), "no_proxy="});
    });
    if (failure) {
        GTEST_SKIP() << *failure;
    }
    ASSERT_TRUE(proxy->waitForRequests(1)) << installation_.errors();
    EXPECT_TRUE(proxy->requests()[0].starts_with("GET http://www.baidu.com/ "))
        << proxy->requests()[0];
    expectEndedAndFileUntouched(*program);
}

INSTANTIATE_TEST_SUITE_P(Signals, StartUpSignalTest,
                         ::testing::Values(SignalCase{SIGTERM, Waiting::ForTheNetwork},
                                           SignalCase{SIGINT, Waiting::ForTheNetwork},
                                           SignalCase{SIGHUP, Waiting::ForTheNetwork},
                                           SignalCase{SIGTERM, Waiting::ForTheOfflineBox},
                                           SignalCase{SIGINT, Waiting::ForTheOfflineBox}),
                         caseName);

}  // namespace
}  // namespace quorvel::test
