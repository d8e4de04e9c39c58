// How quickly "quorvel --update" gets going and how small it stays, as a scheduler starts it: the
// real executable, no display, its requests going through a loopback proxy. For 1, 1,000, 10,000
// and 100,000 accounts it measures the time from the start of the process to its first request
// (the IP echo) and to its first update request, the whole run, and the peak resident memory; for
// the larger counts also a second run without --force, which finds every account confirmed and
// sends nothing: the cost of reading, planning and recording alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "prethreaded_server.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double toFirstRequestMs = 0;
    double toFirstUpdateMs = 0;
    double wholeRunMs = 0;
    // User and system time of the program (and of /usr/bin/time around it): what a busy machine
    // cannot inflate as it does the wall-clock times.
    double cpuMs = 0;
    long peakKb = 0;
    int exitStatus = -1;
};

// A provider that notes when the first request and the first update request arrive.
class TimedProvider {
  public:
    TimedProvider() {
        server_.answer([this](const std::string& request) {
            const auto now = Clock::now();
            const bool update = request.find("/dyndns/update?") != std::string::npos;
            {
                std::lock_guard lock(mutex_);
                if (!first_) {
                    first_ = now;
                }
                if (update && !firstUpdate_) {
                    firstUpdate_ = now;
                }
            }
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return quorvel::test::httpReply(200, "203.0.113.7");
            }
            return quorvel::test::httpReply(200, update ? "good 203.0.113.7" : "<html></html>");
        });
    }
    std::string hostPort() const { return server_.hostPort(); }
    void reset() {
        std::lock_guard lock(mutex_);
        first_.reset();
        firstUpdate_.reset();
    }
    std::pair<Clock::time_point, Clock::time_point> times() {
        std::lock_guard lock(mutex_);
        return {first_.value_or(Clock::time_point{}), firstUpdate_.value_or(Clock::time_point{})};
    }

  private:
    quorvel::test::LoopbackHttpServer server_;
    std::mutex mutex_;
    std::optional<Clock::time_point> first_;
    std::optional<Clock::time_point> firstUpdate_;
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The environment minus any display, toolkit platform or proxy of the caller's, plus the proxy.
std::vector<std::string> environmentFor(const std::string& proxy) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=") &&
            !variable.starts_with("QT_QPA_PLATFORM=") && !variable.starts_with("http_proxy=") &&
            !variable.starts_with("no_proxy=")) {
            variables.push_back(variable);
        }
    }
    variables.push_back("http_proxy=http://" + proxy);
    variables.push_back("no_proxy=");
    return variables;
}

// With a TimedProvider, the times of its first requests are taken too.
Sample runOnce(const std::string& program, const std::string& proxy, TimedProvider* provider,
               bool force) {
    std::vector<std::string> environment = environmentFor(proxy);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // Through /usr/bin/time, which forks the program from its own small process: a child spawned
    // straight from here would count this process's memory, at the exec, in its own peak.
    const std::string peakFile = program + ".peak";
    std::vector<std::string> words = {"/usr/bin/time", "-f",    "%M",      "-o",
                                      peakFile,        program, "--update"};
    if (force) {
        words.push_back("--force");
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    if (provider != nullptr) {
        provider->reset();
    }
    Sample sample;
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return sample;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (provider != nullptr) {
        const auto [first, firstUpdate] = provider->times();
        sample.toFirstRequestMs = millisecondsBetween(start, first);
        sample.toFirstUpdateMs = millisecondsBetween(start, firstUpdate);
    }
    sample.wholeRunMs = millisecondsBetween(start, end);
    sample.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    sample.peakKb = std::atol(quorvel::test::readFileBytes(peakFile).c_str());
    sample.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* what, int accounts, const std::vector<Sample>& samples, bool timed) {
    std::vector<double> first, firstUpdate, whole, cpu, peak;
    for (const Sample& sample : samples) {
        first.push_back(sample.toFirstRequestMs);
        firstUpdate.push_back(sample.toFirstUpdateMs);
        whole.push_back(sample.wholeRunMs);
        cpu.push_back(sample.cpuMs);
        peak.push_back(static_cast<double>(sample.peakKb));
    }
    std::printf("%6d accounts, %s, median of %zu runs: ", accounts, what, samples.size());
    if (timed) {
        std::printf("first request %.1f ms, first update request %.1f ms, ", median(first),
                    median(firstUpdate));
    }
    std::printf("whole run %.1f ms (CPU %.1f ms), peak RSS %.0f KiB (max %.0f KiB)\n",
                median(whole), median(cpu), median(peak),
                *std::max_element(peak.begin(), peak.end()));
    std::fflush(stdout);
}

// Runs with --force (every account sent); for many accounts, then also runs without it on the
// records that the forced runs left, which send nothing. Many accounts are served by the
// pre-threaded server, which answers each connection and keeps no thread per connection; they all
// hold an IP cell, since that server's answer is no echo's.
void measure(const std::string& executable, int accounts, int repetitions) {
    const bool many = accounts >= 10000;
    quorvel::test::TempDir dir;
    const std::string program = dir.file("quorvel");
    std::filesystem::copy_file(executable, program);
    std::string file;
    for (int i = 0; i < accounts; ++i) {
        // Every tenth account leaves its address to the provider, so the echo is asked too.
        const bool withoutIp = !many && i % 10 == 0;
        file += "user" + std::to_string(i) + "|pass|host" + std::to_string(i) + ".example.net|" +
                (withoutIp ? "" : "192.0.2." + std::to_string(i % 250 + 1)) + "\r\n";
    }
    quorvel::test::writeFileBytes(dir.file("peizhi.ini"), file);

    std::optional<TimedProvider> timed;
    std::optional<quorvel::bench::PrethreadedServer> prethreaded;
    if (many) {
        prethreaded.emplace();
    } else {
        timed.emplace();
    }
    const std::string proxy = many ? prethreaded->hostPort() : timed->hostPort();
    for (bool force : {true, false}) {
        if (!force && !many) {
            break;
        }
        std::vector<Sample> samples;
        for (int i = 0; i < repetitions; ++i) {
            const Sample sample = runOnce(program, proxy, timed ? &*timed : nullptr, force);
            if (sample.exitStatus != 0) {
                std::printf("run %d of %d accounts ended with status %d\n", i, accounts,
                            sample.exitStatus);
                return;
            }
            samples.push_back(sample);
        }
        report(force ? "every account sent" : "every account confirmed", accounts, samples, !many);
    }
}

}  // namespace

// Arguments: "--large" for only the 10,000 and 100,000 accounts; then the program to measure, if
// not the one built beside this benchmark (a copy of an earlier build, to compare with).
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool onlyLarge = !arguments.empty() && arguments.front() == "--large";
    if (onlyLarge) {
        arguments.erase(arguments.begin());
    }
    const std::string executable = arguments.empty() ? QUORVEL_EXECUTABLE : arguments.front();
    if (!onlyLarge) {
        measure(executable, 1, 21);
        measure(executable, 1000, 5);
    }
    measure(executable, 10000, 3);
    measure(executable, 100000, 1);
    return 0;
}
