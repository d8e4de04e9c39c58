// The shell's exit routines, its start-up and shutdown order and its fatal error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "app/program.h"
#include "app/public_ip.h"
#include "app/window_system.h"
#include "platform/message_box.h"
#include "platform/threads.h"

namespace quorvel {
namespace {

// Exit code -1 as the parent sees it: all 32 bits on Windows, the low 8 bits elsewhere.
#ifdef _WIN32
constexpr int kFatalExitStatus = -1;
#else
// On POSIX the parent sees only the low byte of the exit status, so -1 arrives as 0xFF, which is
// 255.
constexpr int kFatalExitStatus = 255;
#endif

// Global so that the capture-free routines first and second can record into it; it outlives each
// test, so every test that reads it clears it first.
std::vector<int> calls;
void first() {
    calls.push_back(1);
}
void second() {
    calls.push_back(2);
}

TEST(ExitRoutines, RunOnceEachInTheOrderAddedThenTheListIsEmpty) {
    calls.clear();
    registerExitRoutine(first);
    registerExitRoutine(second);
    // Registering the same routine again adds nothing: the run below records 1 only once, giving
    // {1, 2} and not {1, 2, 1}.
    registerExitRoutine(first);
    runExitRoutines();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // The first run emptied the list, so this second run calls nothing and the recorded calls stay
    // {1, 2}.
    runExitRoutines();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(OnExit, ReleasesThePublicAddress) {
    publicIpText = "203.0.113.7";
    onExit();
    EXPECT_EQ(publicIpText, "");
}

TEST(FatalError, TextHasTheFixedFrameAroundTheMessage) {
    EXPECT_EQ(fatalErrorText("载入启动窗口失败"),
              "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
    // With an empty message the labelled line and its CRLF are dropped, leaving only the heading
    // and the blank line.
    EXPECT_EQ(fatalErrorText(""), "运行时出错!\r\n\r\n");
}

TEST(FatalErrorDeathTest, ShowsTheErrorBoxThenEndsWithMinusOneWithoutExitRoutines) {
    EXPECT_EXIT(
        {
            registerExitRoutine([] { std::fputs("exit routine ran", stderr); });
            installMessageBoxHandler([](const MessageBoxRequest& box) {
                // Prints the title, the text and a 1 for the error icon between bars, so the
                // anchored regex proves the box came once with all three and that the exit
                // routine's text never reached stderr.
                std::fprintf(stderr, "box|%s|%s|%d", box.title.c_str(), box.text.c_str(),
                             box.icon == MessageIcon::Error);
                return MessageAnswer::Ok;
            });
            reportFatalError("载入启动窗口失败");
        },
        ::testing::ExitedWithCode(kFatalExitStatus),
        ::testing::ContainsRegex(
            "^box\\|错误\\|运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n\\|1$"));
}

// Records its create and loop steps in order; the constructor's flag decides what createMainWindow
// returns and what mainWindowExists reports afterwards, and claimAccountFile always succeeds.
class FakeWindowSystem final : public WindowSystem {
  public:
    explicit FakeWindowSystem(bool creates) : creates_(creates) {}
    bool claimAccountFile(const Text&) override { return true; }
    bool createMainWindow() override {
        steps.push_back("create");
        exists_ = creates_;
        return creates_;
    }
    bool mainWindowExists() override { return exists_; }
    void runMessageLoop() override { steps.push_back("loop"); }
    std::vector<std::string> steps;

  private:
    bool creates_;
    bool exists_ = false;
};

TEST(StartProgram, CreatesTheWindowRunsTheLoopAndReturnsZero) {
    FakeWindowSystem windows(true);
    EXPECT_EQ(startProgram(windows), 0);
    EXPECT_EQ(windows.steps, (std::vector<std::string>{"create", "loop"}));
    calls.clear();
    runExitRoutines();  // onExit was registered by the start-up
}

// The fake refuses to create the window, so startProgram must show the start-up failure in the box
// and end the process with -1 instead of running the loop.
TEST(StartProgramDeathTest, AWindowThatCannotBeCreatedIsFatal) {
    EXPECT_EXIT(
        {
            installMessageBoxHandler([](const MessageBoxRequest& box) {
                std::fputs(box.text.c_str(), stderr);
                return MessageAnswer::Ok;
            });
            FakeWindowSystem windows(false);
            startProgram(windows);
        },
        ::testing::ExitedWithCode(kFatalExitStatus), ::testing::HasSubstr("载入启动窗口失败"));
}

// In a process of its own, as the fetches stay aborted for the rest of the process.
TEST(FinishProgramDeathTest, RunsTheExitRoutinesThenReturnsTheCodeWhenNoWorkerRuns) {
    // The child ends itself with _Exit(0), which skips exit handlers and stdio flushing, so it
    // flushes first to make sure the returned code reaches the parent.
    EXPECT_EXIT(
        {
            registerExitRoutine([] { std::fputs("exit routine ran|", stderr); });
            const int code = finishProgram(3);
            std::fprintf(stderr, "returned %d", code);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::StrEq("exit routine ran|returned 3"));
}

// A worker that outlives the window must not meet the destructors that a return from main runs.
TEST(FinishProgramDeathTest, EndsAtOnceWithTheCodeWhileAWorkerStillRuns) {
    EXPECT_EXIT(
        {
            registerExitRoutine([] { std::fputs("exit routine ran", stderr); });
            std::promise<void> started;
            startDetachedThread([&started] {
                std::promise<void> never;
                // Signalled before blocking, so the main thread calls finishProgram only once the
                // worker is surely running; the unset promise then keeps it running for good.
                started.set_value();
                never.get_future().wait();
            });
            started.get_future().wait();
            finishProgram(7);
            std::fputs("returned", stderr);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), ::testing::StrEq("exit routine ran"));
}

}  // namespace
}  // namespace quorvel
