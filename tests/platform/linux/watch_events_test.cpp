// The watch's Linux sources on real files in a folder of the test's own: which changes of the
// folder are the account file's, the stop, and the claim that keeps a second watch away.
#include "platform/linux/watch_events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/linux/watch_claim.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

// Long enough for the kernel's event to be queued; a correct source answers at once.
constexpr std::int64_t kEventBoundMs = 10'000;
// How long a change that is not the account file's is given to show up wrongly.
constexpr std::int64_t kQuietMs = 300;

bool fileChanged(const WatchEventSource::Wait& wait) {
    for (const WatchEvent event : wait.events) {
        if (event == WatchEvent::AccountFileChanged) {
            return true;
        }
    }
    return false;
}

TEST(LinuxWatchEvents, OnlyTheAccountFilesOwnChangesAreTold) {
    const test::TempDir dir;
    const std::string file = dir.file("peizhi.ini");
    const struct {
        const char* name;
        std::function<void()> change;
        bool told;
    } cases[] = {
        {"written in place", [&] { test::writeFileBytes(file, "a|b|c|\r\n"); }, true},
        {"a new file renamed over it",
         [&] {
             test::writeFileBytes(dir.file("peizhi.ini.tmp"), "x|y|z|\r\n");
             std::filesystem::rename(dir.file("peizhi.ini.tmp"), file);
         },
         true},
        {"removed, then made anew",
         [&] {
             std::filesystem::remove(file);
             test::writeFileBytes(file, "");
         },
         true},
        {"the state file beside it",
         [&] { test::writeFileBytes(dir.file("quorvel-state.txt"), "s"); }, false},
        {"moved away", [&] { std::filesystem::rename(file, dir.file("old.ini")); }, false},
        {"a file whose name begins like it",
         [&] { test::writeFileBytes(dir.file("peizhi.ini.bak"), "b"); }, false},
    };
    test::writeFileBytes(file, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxWatchEvents events(file, {});
        EXPECT_TRUE(events.problems().empty());
        c.change();
        const std::int64_t bound = events.nowMs() + (c.told ? kEventBoundMs : kQuietMs);
        bool told = false;
        while (!told && events.nowMs() < bound) {
            const WatchEventSource::Wait wait = events.waitUntil(bound);
            EXPECT_FALSE(wait.stopped);
            told = fileChanged(wait);
        }
        EXPECT_EQ(told, c.told);
        if (!std::filesystem::exists(file)) {
            test::writeFileBytes(file, "");
        }
    }
}

TEST(LinuxWatchEvents, TheStopEndsAWaitAndAStopBeforeTheWaitEndsItAtOnce) {
    const test::TempDir dir;
    std::stop_source stop;
    LinuxWatchEvents events(dir.file("peizhi.ini"), stop.get_token());
    std::thread stopper([&stop] { stop.request_stop(); });
    // An hour's wait: only the stop can end it within the test's time.
    const WatchEventSource::Wait first = events.waitUntil(events.nowMs() + 3'600'000);
    stopper.join();
    EXPECT_TRUE(first.stopped);
    EXPECT_TRUE(events.waitUntil(events.nowMs() + 3'600'000).stopped);
}

TEST(WatchClaim, OneWatchPerAccountFileWhateverPathNamesIt) {
    const test::TempDir dir;
    const std::string runtime = dir.file("runtime");
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string file = dir.file("peizhi.ini");
    test::writeFileBytes(file, "");
    std::filesystem::create_symlink(file, dir.file("link.ini"));
    std::filesystem::create_directory(dir.file("other"));
    Text problem;
    // Each claim taken here lasts as long as this test program: a later one finds it held.
    EXPECT_EQ(claimWatch(file, &problem), WatchClaim::Taken) << problem;
    EXPECT_EQ(claimWatch(file, &problem), WatchClaim::HeldByAnother);
    EXPECT_EQ(claimWatch(dir.file("link.ini"), &problem), WatchClaim::HeldByAnother);
    EXPECT_EQ(claimWatch(dir.file("other/../peizhi.ini"), &problem), WatchClaim::HeldByAnother);
    EXPECT_EQ(claimWatch(dir.file("other/peizhi.ini"), &problem), WatchClaim::Taken) << problem;
    // A runtime folder that others may write is not used: the claim goes to one of the user's own.
    std::filesystem::permissions(runtime, std::filesystem::perms::all);
    const std::string temporary = dir.file("tmp");
    std::filesystem::create_directory(temporary);
    const char* previousTmp = std::getenv("TMPDIR");
    const std::string keptTmp = previousTmp != nullptr ? previousTmp : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    EXPECT_EQ(claimWatch(file, &problem), WatchClaim::Taken) << problem;
    EXPECT_TRUE(std::filesystem::exists(temporary + "/quorvel-" + std::to_string(::geteuid())));
    previousTmp != nullptr ? ::setenv("TMPDIR", keptTmp.c_str(), 1) : ::unsetenv("TMPDIR");
    previous != nullptr ? ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1)
                        : ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace quorvel
