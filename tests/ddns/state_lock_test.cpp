// The state's lock on real files: two holders of one lock file exclude each other, a waiter gets
// the lock once it is let go or gives up on a stop, and a lock that cannot be had lets the run go
// on.
#include "ddns/state_lock.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <thread>

#include "ddns/update_state.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

TEST(StateLock, LiesBesideTheStateFile) {
    test::TempDir dir;
    EXPECT_EQ(stateLockPathFor(stateFilePathFor(dir.file("peizhi.ini"))),
              dir.file(kStateLockFileName));
    EXPECT_EQ(stateLockPathFor(kStateFileName), Text(kStateLockFileName));
}

TEST(StateLock, TwoHoldersExcludeEachOtherUntilTheFirstLetsGo) {
    test::TempDir dir;
    const Text path = dir.file(kStateLockFileName);
    FileLock first(path);
    FileLock second(path);
    ASSERT_EQ(first.tryTake(), LockAttempt::Taken);
    EXPECT_TRUE(first.held());
    EXPECT_EQ(second.tryTake(), LockAttempt::HeldByOther);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_FALSE(first.held());
    EXPECT_EQ(second.tryTake(), LockAttempt::Taken);
    EXPECT_EQ(first.tryTake(), LockAttempt::HeldByOther);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);  // for its owner only
#endif
}

// Where the lock file cannot be made, or is no file, there is no lock to wait for.
TEST(StateLock, ALockThatCannotBeHadIsUnavailableAndNotWaitedFor) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    for (const Text& path :
         {dir.file("missing") + kPathSeparator + kStateLockFileName, dir.file("folder")}) {
        SCOPED_TRACE(path);
        FileLock lock(path);
        EXPECT_EQ(lock.tryTake(), LockAttempt::Unavailable);
        EXPECT_EQ(takeStateLock(lock, {}), StateLockWait::Unavailable);
        EXPECT_FALSE(lock.held());
    }
}

TEST(StateLock, AWaiterGetsTheLockOnceTheHolderLetsGo) {
    test::TempDir dir;
    const Text path = dir.file(kStateLockFileName);
    FileLock holder(path);
    ASSERT_EQ(holder.tryTake(), LockAttempt::Taken);
    std::thread lettingGo([&holder] { holder.release(); });
    FileLock waiter(path);
    EXPECT_EQ(takeStateLock(waiter, {}, std::chrono::milliseconds(1)), StateLockWait::Held);
    lettingGo.join();
    EXPECT_TRUE(waiter.held());
    EXPECT_EQ(holder.tryTake(), LockAttempt::HeldByOther);
}

// A stop ends the wait, whether it came before or during it, and the waiter keeps nothing open.
TEST(StateLock, AStopEndsTheWaitWhileAnotherHolds) {
    test::TempDir dir;
    const Text path = dir.file(kStateLockFileName);
    FileLock holder(path);
    ASSERT_EQ(holder.tryTake(), LockAttempt::Taken);
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "before" : "during");
        std::stop_source stop;
        if (before) {
            stop.request_stop();
        }
        std::thread stopping([&stop] { stop.request_stop(); });
        FileLock waiter(path);
        // A retry far longer than any test: only the stop can end this wait.
        EXPECT_EQ(takeStateLock(waiter, stop.get_token(), std::chrono::hours(1)),
                  StateLockWait::Stopped);
        stopping.join();
        EXPECT_FALSE(waiter.held());
    }
    holder.release();
    FileLock after(path);
    EXPECT_EQ(takeStateLock(after, {}), StateLockWait::Held);
}

}  // namespace
}  // namespace quorvel
