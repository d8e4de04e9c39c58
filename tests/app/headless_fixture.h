// The headless run against a loopback provider that also stands for the IP-echo endpoint, with
// the account file and the state file in a folder of the test's own and a clock that the test
// sets, so that no test waits for time to pass.
#pragma once

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/headless_update.h"
#include "ddns/ddns_test_support.h"
#include "ddns/update_state.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace quorvel::test {

struct RecordedOutput final : HeadlessOutput {
    void printLine(const Text& line) override { lines.push_back(line); }
    void printError(const Text& line) override { errors.push_back(line); }
    std::vector<Text> lines;
    std::vector<Text> errors;
};

inline constexpr std::int64_t kMinute = 60;
inline constexpr std::int64_t kDay = 24 * 60 * kMinute;
// 2026-12-01 00:00 UTC: the tests' clock starts here.
inline constexpr std::int64_t kStartTime = 1796083200;

// The echo's request line: the provider's IP check answers at its root.
inline const std::string kEchoLine = "GET / HTTP/1.0";

// The request line of an update.
inline std::string updateLine(const std::string& domain, const std::string& ip) {
    return "GET /dyndns/update?system=dyndns&hostname=" + domain + "&myip=" + ip +
           "&wildcard=OFF HTTP/1.0";
}

#ifndef _WIN32
// While it lives, the files a test makes are for their owner only, as the program makes its own:
// only the tests about files that others may read see the run's warning of them.
struct OwnerOnlyFiles {
    OwnerOnlyFiles() : previousMask(::umask(077)) {}
    ~OwnerOnlyFiles() { ::umask(previousMask); }
    mode_t previousMask;
};
#else
struct OwnerOnlyFiles {};
#endif

class HeadlessFixture : public ::testing::Test {
  protected:
    // The echo's answer, and the provider's answer per host name ("good 203.0.113.7" when not
    // named).
    void provide(const Reply& echo, const std::map<std::string, Reply>& answers = {}) {
        server_.answer([echo, answers](const std::string& request) {
            const std::string line = requestLine(request);
            if (line.starts_with("GET /dyndns/update")) {
                const auto found = answers.find(hostnameOf(request));
                return found == answers.end() ? httpReply(200, "good 203.0.113.7") : found->second;
            }
            return echo;
        });
    }

    HeadlessSettings settings() const {
        HeadlessSettings settings;
        settings.accountFile = accountFile();
        settings.stateFile = stateFile();
        settings.endpoints.update = server_.hostPort();
        settings.endpoints.ipEcho = server_.hostPort();
        settings.endpoints.probe = "probe.invalid";  // the headless run never asks it
        settings.endpoints.timeouts = HttpTimeouts{5, 2, 10};
        settings.version = "9.8";
        settings.clock = [this] { return now_; };
        return settings;
    }

    // Runs with the arguments and returns the exit code; keeps the request lines of this run.
    int run(const std::vector<Text>& arguments, const HeadlessSettings& runSettings,
            std::stop_token stop = {}) {
        const std::size_t before = server_.requests().size();
        output_ = {};
        const int code = runHeadless(parseCommandLine(arguments), runSettings, output_, stop);
        const std::vector<std::string> all = server_.requests();
        requestLines_.clear();
        for (std::size_t i = before; i < all.size(); ++i) {
            requestLines_.push_back(requestLine(all[i]));
            // Every request introduces the program by its name and version.
            EXPECT_EQ(headerValue(all[i], "User-Agent"), std::string("Quorvel/9.8"));
        }
        // Whatever the run, no name or password reaches the output.
        for (const std::vector<Text>* texts : {&output_.lines, &output_.errors}) {
            for (const Text& text : *texts) {
                for (const std::string& secret : secrets_) {
                    EXPECT_EQ(text.find(secret), Text::npos) << text;
                }
            }
        }
        return code;
    }
    int run(const std::vector<Text>& arguments) { return run(arguments, settings()); }

    // Writes the account file; the user names and passwords given are checked never to be shown.
    void writeAccounts(const std::string& bytes, const std::vector<std::string>& secrets) {
        writeFileBytes(accountFile(), bytes);
        secrets_ = secrets;
    }

    std::string accountFile() const { return dir_.file("peizhi.ini"); }
    std::string stateFile() const { return dir_.file("quorvel-state.txt"); }

    OwnerOnlyFiles ownerOnlyFiles_;
    TempDir dir_;
    LoopbackHttpServer server_;
    RecordedOutput output_;
    std::vector<std::string> requestLines_;
    std::vector<std::string> secrets_;
    std::int64_t now_ = kStartTime;
};

}  // namespace quorvel::test
