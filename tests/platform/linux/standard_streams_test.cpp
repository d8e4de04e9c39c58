// Standard streams that a launcher left closed: each becomes /dev/null, so that the next file the
// program opens gets a number of its own.
#include "platform/linux/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ddns/ddns_test_support.h"

namespace quorvel {
namespace {

// "null" when the descriptor is /dev/null, "open" when it is something else, "closed" otherwise.
std::string whatIs(int descriptor, const struct stat& null) {
    struct stat seen {};
    if (::fstat(descriptor, &seen) != 0) {
        return "closed";
    }
    return S_ISCHR(seen.st_mode) && seen.st_rdev == null.st_rdev ? "null" : "open";
}

TEST(StandardStreams, ClosedOnesBecomeDevNullAndOpenOnesStay) {
    const struct {
        const char* name;
        std::vector<int> closed;
        const char* expected;  // standard input, output, error; then the next file's number
    } cases[] = {
        {"all open", {}, "open open open 3+"},
        {"output closed", {STDOUT_FILENO}, "open null open 3+"},
        {"error closed", {STDERR_FILENO}, "open open null 3+"},
        {"all closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, "null null null 3+"},
    };
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ChildOutcome outcome = test::runInChild([&] {
            // The child's own streams are made plain files first, so that "open" means "kept".
            const int file = ::open("/tmp", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
            for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
                ::dup2(file, stream);
            }
            ::close(file);
            for (const int stream : c.closed) {
                ::close(stream);
            }
            openMissingStandardStreams();
            std::string report;
            for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
                report += whatIs(stream, null) + " ";
            }
            const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            return report + (next > STDERR_FILENO ? "3+" : std::to_string(next));
        });
        ASSERT_TRUE(outcome.finished) << outcome.failure;
        EXPECT_EQ(outcome.report, c.expected);
    }
}

}  // namespace
}  // namespace quorvel
