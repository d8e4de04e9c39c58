// What "quorvel --watch" costs while nothing happens. The real executable, started with 1 and
// 1,000 accounts against a loopback provider: its resident memory after the first run, and over an
// idle stretch of real time its CPU time and its threads' wake-ups (context switches). Then the
// watch's loop in this process over an idle hour of a fast-forwarded clock: its twelve backstop
// runs (one echo request each) and the CPU time of the loop's thread.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/watch_command.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

// The benchmark's own environment; the child gets a filtered copy of it.
extern char** environ;

namespace {

// One reading of a process from /proc. The idle figures are the differences between two readings,
// while both memory figures come from the later reading alone.
struct ProcessFigures {
    long residentKb = 0;
    long peakKb = 0;
    double cpuMs = 0;
    long switches = 0;  // voluntary and involuntary, of every thread
};

// Finds the first line that starts with the name and a colon, and reads the number after it.
// std::stol skips the whitespace and stops at the unit, so "VmRSS:    5120 kB" gives 5120. A
// missing file or field gives 0.
long statusField(const std::string& file, const std::string& name) {
    std::ifstream status(file);
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":")) {
            return std::stol(line.substr(name.size() + 1));
        }
    }
    return 0;
}

// Resident and peak resident memory in kB come from status, and user and system CPU time from
// stat. Context switches are summed over each thread listed under task.
ProcessFigures figuresOf(pid_t pid) {
    ProcessFigures figures;
    const std::string folder = "/proc/" + std::to_string(pid);
    figures.residentKb = statusField(folder + "/status", "VmRSS");
    figures.peakKb = statusField(folder + "/status", "VmHWM");
    std::ifstream stat(folder + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or a ')', so fields are counted from
    // after the last ')'. Skipping ") " leaves the state, field 3, first.
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) {  // utime, stime
            ticks += std::stol(field);
        }
    }
    // Clock ticks to milliseconds: 42 ticks at 100 ticks a second give 420 ms.
    figures.cpuMs = 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator(folder + "/task")) {
        figures.switches +=
            statusField(task.path().string() + "/status", "voluntary_ctxt_switches") +
            statusField(task.path().string() + "/status", "nonvoluntary_ctxt_switches");
    }
    return figures;
}

// The program runs from a copy in a fresh folder that holds its account file; the benchmark
// watches this folder for the state file.
void measureProcess(const std::string& executable, int accounts, std::chrono::seconds idle) {
    const quorvel::test::TempDir dir;
    const std::string program = dir.file("quorvel");
    std::filesystem::copy_file(executable, program);
    std::string file;
    for (int i = 0; i < accounts; ++i) {
        // One line per account, each with an empty fourth field: for i = 0,
        // "user0|pw|host0.example.net|" followed by CR LF.
        file += "user" + std::to_string(i) + "|pw|host" + std::to_string(i) + ".example.net|\r\n";
    }
    quorvel::test::writeFileBytes(dir.file("peizhi.ini"), file);
    std::filesystem::permissions(dir.file("peizhi.ini"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write);
    quorvel::test::LoopbackHttpServer provider;
    // The child reaches the provider through the proxy variable, so its request lines carry the
    // absolute URL. The echo URL gets the bare address, and every other request gets an update's
    // "good" answer.
    provider.answer([](const std::string& request) {
        if (request.starts_with("GET http://ip.3322.net/ ")) {
            return quorvel::test::httpReply(200, "203.0.113.7");
        }
        return quorvel::test::httpReply(200, "good 203.0.113.7");
    });
    // DISPLAY and any proxy settings are dropped. Then http_proxy points at the loopback provider,
    // and an empty no_proxy exempts no host from it.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("http_proxy=") &&
            !variable.starts_with("no_proxy=")) {
            environment.push_back(variable);
        }
    }
    environment.push_back("http_proxy=http://" + provider.hostPort());
    environment.push_back("no_proxy=");
    // Built only after the last push_back, because growing environment moves its strings and would
    // leave pointers into short strings' inline buffers dangling. The null ends the list.
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string watchOption = "--watch";
    char* argv[] = {const_cast<char*>(program.c_str()), watchOption.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno; on failure there is no child
    // to measure.
    if (spawned != 0) {
        std::cout << "cannot start " << program << "\n";
        return;
    }
    // The first run has ended once the records are saved; a moment more for the file's rename.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    // Polls every 20 ms for at most five minutes; if the file never appears, measuring goes on
    // regardless.
    while (!std::filesystem::exists(dir.file("quorvel-state.txt")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The first reading follows the first run, so the differences over the idle sleep leave out
    // that run's work.
    const ProcessFigures before = figuresOf(pid);
    std::this_thread::sleep_for(idle);
    const ProcessFigures after = figuresOf(pid);
    const auto stopAt = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double stopMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopAt)
            .count();
    // The request count includes the first run's requests. The exit is shown as -1 when a signal,
    // not a normal exit, ended the child.
    std::printf(
        "--watch, %d account(s): resident %ld kB after the first run (peak %ld kB); over "
        "%lld s idle: %.0f ms CPU, %ld wake-ups; requests %zu; SIGTERM to the end %.1f ms, "
        "exit %d\n",
        accounts, after.residentKb, after.peakKb, static_cast<long long>(idle.count()),
        after.cpuMs - before.cpuMs, after.switches - before.switches, provider.requests().size(),
        stopMs, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Idle time in steps of the scripted clock: the loop never waits for real.
class FastForward final : public quorvel::WatchEventSource {
  public:
    explicit FastForward(std::int64_t endMs) : endMs_(endMs) {}
    std::int64_t nowMs() override { return nowMs_; }
    // Never sleeps: the clock jumps to the requested time, clamped to endMs_, and only a wait
    // beyond the end reports stopped. With endMs_ at 3,600,000, a wait until 3,900,000 leaves the
    // clock at 3,600,000 and reports stopped; a wait until exactly 3,600,000 does not.
    Wait waitUntil(std::int64_t untilMs) override {
        ++waits;
        Wait wait;
        wait.stopped = untilMs > endMs_;
        nowMs_ = std::min(untilMs, endMs_);
        return wait;
    }
    int waits = 0;

  private:
    std::int64_t endMs_;
    std::int64_t nowMs_ = 0;
};

// Drops every line and error, so no printing adds to the measured CPU time.
struct SilentOutput final : quorvel::HeadlessOutput {
    void printLine(const quorvel::Text&) override {}
    void printError(const quorvel::Text&) override {}
};

// CPU time of the calling thread only, in milliseconds, with seconds and nanoseconds combined: 1 s
// and 250,000,000 ns give 1250 ms.
double threadCpuMs() {
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1000.0 + static_cast<double>(used.tv_nsec) / 1e6;
}

void measureFastForwardedHour() {
    const quorvel::test::TempDir dir;
    quorvel::test::writeFileBytes(dir.file("peizhi.ini"), "user|pw|host.example.net|\r\n");
    quorvel::test::LoopbackHttpServer provider;
    provider.answer([](const std::string& request) {
        // The provider is called directly, not through a proxy, so request lines carry only the
        // path. The update path gets "good" and the address; any other request, such as the echo,
        // gets the bare address.
        return quorvel::test::httpReply(
            200, request.starts_with("GET /dyndns/") ? "good 203.0.113.7" : "203.0.113.7");
    });
    quorvel::HeadlessSettings settings;
    settings.accountFile = dir.file("peizhi.ini");
    settings.stateFile = dir.file("quorvel-state.txt");
    settings.endpoints.update = provider.hostPort();
    settings.endpoints.ipEcho = provider.hostPort();
    // The .invalid domain is reserved and never resolves.
    settings.endpoints.probe = "probe.invalid";
    settings.version = "bench";
    // 60 × 60,000 = 3,600,000 ms.
    constexpr std::int64_t kHourMs = 60 * 60'000;
    FastForward source(kHourMs);
    // Whole seconds from a fixed starting second plus the scripted clock, so the time the loop
    // sees moves only as waitUntil fast-forwards it.
    settings.clock = [&source] { return std::int64_t{1'796'083'200} + source.nowMs() / 1000; };
    quorvel::CommandLine line;
    line.command = quorvel::HeadlessCommand::Watch;
    SilentOutput output;
    // The first run sends the account; the hour that follows is idle.
    const double startMs = threadCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    quorvel::runWatch(line, settings, output, source, quorvel::watchTimings(5), {});
    const double cpuMs = threadCpuMs() - startMs;
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
            .count();
    std::printf(
        "the loop over an idle hour, fast-forwarded: %d waits, %zu requests (%.1f ms of "
        "real time), %.1f ms CPU of the loop's thread\n",
        source.waits, provider.requests().size(), wallMs, cpuMs);
}

}  // namespace

int main(int argc, char** argv) {
    // An empty or missing first argument falls back to the built-in path. The idle span is in
    // whole seconds, 20 by default, and std::stoi throws on a non-number.
    const std::string executable = argc > 1 && argv[1][0] != '\0' ? argv[1] : QUORVEL_EXECUTABLE;
    const std::chrono::seconds idle(argc > 2 ? std::stoi(argv[2]) : 20);
    measureProcess(executable, 1, idle);
    measureProcess(executable, 1000, idle);
    measureFastForwardedHour();
    return 0;
}
