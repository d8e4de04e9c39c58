// One window per account file, in the real program: a second start on the same peizhi.ini brings
// the first window back to the front and ends with 0, so the accounts of the one open window are
// all there is; a start after a killed one opens its window as usual.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

using OneWindowProcessTest = DrivenWindowTest;

TEST_F(OneWindowProcessTest, ASecondStartRaisesTheFirstWindowAndEnds) {
    // A window manager minimises windows and tells which one is active.
    startThroughBoxes({}, true);
    ASSERT_FALSE(HasFatalFailure());
    Session& first = session();
    ASSERT_NO_FATAL_FAILURE(addAccount("eins", "pw1", "one.example.org"));
    const Place centred = placeOf(first.window());
    ASSERT_TRUE(first.xdotool({"windowminimize", "--sync", first.window()})) << first.report();

    Session second(installation_, displayName());
    const auto status = second.program().waitForExit();
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status) << "\n" << second.report();
    // Back on the screen, with the focus, and the only window of the program there is.
    EXPECT_EQ(first.visibleWindow("^Quorvel"), first.window()) << first.report();
    const auto windows = first.xdotool({"search", "--onlyvisible", "--name", "^Quorvel"});
    EXPECT_EQ(windows.value_or(""), first.window() + "\n") << first.report();
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    std::string active;
    while (active != first.window() && std::chrono::steady_clock::now() < deadline) {
        const auto found = first.xdotool({"getactivewindow"});
        active = found ? found->substr(0, found->find('\n')) : "";
    }
    EXPECT_EQ(active, first.window()) << first.report();
    // The window manager places the restored frame, and the window centres itself again; the
    // clicks below go to where it then stands.
    Place place = placeOf(first.window());
    while ((place.x != centred.x || place.y != centred.y) &&
           std::chrono::steady_clock::now() < deadline) {
        place = placeOf(first.window());
    }
    EXPECT_EQ(place.x, centred.x);
    EXPECT_EQ(place.y, centred.y);

    ASSERT_NO_FATAL_FAILURE(addAccount("zwei", "pw2", "two.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), "eins|pw1|one.example.org|\r\nzwei|pw2|two.example.org|\r\n");
}

TEST_F(OneWindowProcessTest, AStartAfterAKilledOneOpensItsWindow) {
    writeFileBytes(installation_.accountFile(), kCraftedFile);
    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    session().program().signal(SIGKILL);
    const auto killed = session().program().waitForExit();
    ASSERT_TRUE(killed && WIFSIGNALED(*killed)) << describe(killed);

    startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), kSavedRows + "neu|pw4|new.example.org|\r\n");
}

}  // namespace
}  // namespace quorvel::test
