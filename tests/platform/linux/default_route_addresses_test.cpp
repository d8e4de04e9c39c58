// The default route's addresses as the kernel reports them, in a network namespace of the test's
// own: a child process leaves the machine's network, builds veth interfaces, addresses and routes
// there with `ip`, asks, and reports what it found to the test through a pipe.
#include "platform/default_route_addresses.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ddns/own_public_address.h"
#include "support/hang_limit.h"

namespace quorvel {
namespace {

// What the child found in its namespace, or why it could not look.
struct NamespaceFindings {
    // Set when the test cannot run here: not root, no `ip` command, or the child could not make a
    // network namespace; the test turns it into a skip rather than a failure.
    std::optional<std::string> skipReason;
    // Set for a missing pipe or child, a child that never reported, or a setup script that exited
    // non-zero; the test asserts it stays empty.
    std::optional<std::string> setupFailure;
    bool answered = false;
    std::vector<Text> addresses;
    std::optional<Text> ownPublicAddress;
};

// `pair NAME` makes a veth pair NAME/NAMEp with both ends up, so that NAME has a carrier.
constexpr char kNamespaceShellPrelude[] =
    "pair() { ip link add \"$1\" type veth peer name \"$1p\" && ip link set \"$1p\" up && "
    "ip link set \"$1\" up; }; ";

// Loops until every byte is written. A write interrupted by a signal is retried without advancing;
// any other failure ends the write quietly, so the parent parses whatever part of the report
// arrived.
void writeToFindingsPipe(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote <= 0 && errno != EINTR) {
            return;
        }
        done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
    }
}

// In the forked child: a namespace of its own, the setup, the call, one report line per fact.
[[noreturn]] void reportFromNewNamespace(int fd, const std::string& setup) {
    // Only the forked child leaves the machine's network, so the test process and later cases keep
    // theirs. A kernel or sandbox that refuses the namespace is reported as a skip.
    if (::unshare(CLONE_NEWNET) != 0) {
        writeToFindingsPipe(
            fd, "skip:cannot make a network namespace: " + std::string(std::strerror(errno)));
        ::_exit(0);
    }
    // `set -e` stops the script at the first failing `ip` command, so a half-built setup reports
    // as a failure instead of being queried. The prelude comes first so that `pair` is defined.
    // The script is wrapped in single quotes below, so a setup must contain none.
    const std::string command = std::string(kNamespaceShellPrelude) + "set -e; " + setup;
    const std::string shell = "sh -c '" + command + "' >/dev/null 2>&1";
    // The shell inherits the child's namespace, so the interfaces and routes it makes exist only
    // there. The report carries the setup text so the failing case can be identified.
    if (std::system(shell.c_str()) != 0) {
        writeToFindingsPipe(fd, "setup failed:" + setup);
        ::_exit(0);
    }
    const DefaultRouteAddresses found = defaultRouteAddresses();
    std::string report = found.answered ? "answered\n" : "";
    for (const Text& address : found.addresses) {
        report += "address:" + address + "\n";
    }
    if (const std::optional<Text> own = lookUpOwnPublicAddress()) {
        report += "own:" + *own + "\n";
    }
    // `_exit` ends the forked copy without running the atexit handlers and stdio flushes it
    // inherited from the test process.
    writeToFindingsPipe(fd, report);
    ::_exit(0);
}

NamespaceFindings findInNewNamespace(const std::string& setup) {
    NamespaceFindings findings;
    // Making a network namespace and veth interfaces needs root.
    if (::geteuid() != 0) {
        findings.skipReason = "needs root to make a network namespace and its interfaces";
        return findings;
    }
    // `command -v` succeeds only when `ip` is on the PATH.
    if (std::system("command -v ip >/dev/null 2>&1") != 0) {
        findings.skipReason = "needs the ip command (iproute2) to set up the namespace";
        return findings;
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        findings.setupFailure = "no pipe";
        return findings;
    }
    const pid_t child = ::fork();
    // Never returns: the child always ends in `_exit`.
    if (child == 0) {
        ::close(pipeEnds[0]);
        reportFromNewNamespace(pipeEnds[1], setup);
    }
    ::close(pipeEnds[1]);
    std::string report;
    bool hung = false;
    // Reads until end of file, which arrives only when the child exits and its write end closes;
    // that is why the parent closed its own copy of the write end first.
    for (;;) {
        pollfd readable{pipeEnds[0], POLLIN, 0};
        // The limit applies to each wait for data. A timeout or a poll error both count as a hang.
        if (::poll(&readable, 1, test::kLimitMs) <= 0) {
            hung = true;
            break;
        }
        char chunk[512];
        const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
        // Zero bytes means the child closed the pipe. If the fork failed, the parent held the only
        // write end and already closed it, so this ends the loop at once.
        if (got <= 0) {
            break;
        }
        report.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    // A hung child is killed first so that the `waitpid` below cannot block forever; it is then
    // reaped in either case.
    if (hung && child > 0) {
        ::kill(child, SIGKILL);
    }
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    if (hung || child < 0) {
        findings.setupFailure = hung ? "the child did not report" : "no child";
        return findings;
    }
    // Drops the five characters of "skip:" and keeps the child's reason.
    if (report.starts_with("skip:")) {
        findings.skipReason = report.substr(5);
        return findings;
    }
    // Keeps the whole report, prefix included, as the message printed by the assertion.
    if (report.starts_with("setup failed:")) {
        findings.setupFailure = report;
        return findings;
    }
    // Splits on newlines. A last line without one runs to the end, since `find` gives npos and
    // `substr` stops at the string's end. Lines of any other form are ignored.
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = report.find('\n', start);
        const std::string line = report.substr(start, end - start);
        start = end == std::string::npos ? report.size() : end + 1;
        if (line == "answered") {
            findings.answered = true;
        } else if (line.starts_with("address:")) {
            findings.addresses.push_back(line.substr(8));
        } else if (line.starts_with("own:")) {
            findings.ownPublicAddress = line.substr(4);
        }
    }
    return findings;
}

// Each case forks its own child and namespace, so no interface or route carries over from one case
// to the next. A skip in the first case skips the whole test.
TEST(DefaultRouteAddresses, AreTheAddressesOfTheDefaultRoutesInterfacesInANamespace) {
    const struct {
        const char* why;
        const char* setup;
        // In the order reported: with two default routes, the addresses of the route with the
        // lower metric come first.
        std::vector<Text> addresses;
        // Empty in the cases whose default-route addresses are only private or carrier-shared, and
        // in the cases with no usable default route.
        std::optional<Text> own;
    } cases[] = {
        {"a public address on the default route's interface",
         "pair v0; ip addr add 198.51.100.7/24 dev v0; ip route add default via 198.51.100.1",
         {"198.51.100.7"},
         "198.51.100.7"},
        {"a private address only: behind a router",
         "pair v0; ip addr add 192.168.7.2/24 dev v0; ip route add default via 192.168.7.1",
         {"192.168.7.2"},
         std::nullopt},
        {"a carrier's shared address only",
         "pair v0; ip addr add 100.64.0.5/10 dev v0; ip route add default via 100.64.0.1",
         {"100.64.0.5"},
         std::nullopt},
        {"a public address but no default route",
         "pair v0; ip addr add 198.51.100.7/24 dev v0",
         {},
         std::nullopt},
        {"the public address is on another interface than the default route's",
         "pair v0; ip addr add 198.51.100.7/24 dev v0; pair w0; ip addr add 10.1.0.2/24 dev w0; "
         "ip route add default via 10.1.0.1",
         {"10.1.0.2"},
         std::nullopt},
        {"two default routes: the preferred one's private address comes first",
         "pair v0; ip addr add 203.0.113.9/24 dev v0; pair w0; ip addr add 10.1.0.2/24 dev w0; "
         "ip route add default via 203.0.113.1 metric 20; ip route add default via 10.1.0.1 "
         "metric 10",
         {"10.1.0.2", "203.0.113.9"},
         "203.0.113.9"},
        {"a public address beside a private one on the same interface",
         "pair v0; ip addr add 10.1.0.2/24 dev v0; ip addr add 198.51.100.7/24 dev v0; "
         "ip route add default via 10.1.0.1",
         {"10.1.0.2", "198.51.100.7"},
         "198.51.100.7"},
        {"a default route over two next hops",
         "pair v0; ip addr add 198.51.100.7/24 dev v0; pair w0; ip addr add 10.1.0.2/24 dev w0; "
         "ip route add default nexthop via 198.51.100.1 dev v0 nexthop via 10.1.0.1 dev w0",
         {"198.51.100.7", "10.1.0.2"},
         "198.51.100.7"},
        {"a next hop whose link is down",
         "pair v0; ip addr add 198.51.100.7/24 dev v0; pair w0; ip addr add 10.1.0.2/24 dev w0; "
         "ip route add default nexthop via 198.51.100.1 dev v0 nexthop via 10.1.0.1 dev w0; "
         "ip link set v0p down",
         {"10.1.0.2"},
         std::nullopt},
        {"a default route without a gateway, straight on the link",
         "pair v0; ip addr add 8.8.4.4/24 dev v0; ip route add default dev v0",
         {"8.8.4.4"},
         "8.8.4.4"},
        {"defaults only in another table and as a blackhole",
         "pair v0; ip addr add 198.51.100.7/24 dev v0; ip route add default via 198.51.100.1 "
         "table 100; ip route add blackhole default; ip route add unreachable default metric 5",
         {},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const NamespaceFindings findings = findInNewNamespace(c.setup);
        if (findings.skipReason) {
            GTEST_SKIP() << *findings.skipReason;
        }
        // Stops at the first case whose setup failed and prints that failure's text.
        ASSERT_FALSE(findings.setupFailure.has_value()) << *findings.setupFailure;
        EXPECT_TRUE(findings.answered);
        EXPECT_EQ(findings.addresses, c.addresses);
        EXPECT_EQ(findings.ownPublicAddress, c.own);
    }
}

}  // namespace
}  // namespace quorvel
