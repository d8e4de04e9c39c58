// quorvel.exe started as a user starts it, with 0, 10,000 and 100,000 accounts: the time until its
// window is shown and answers, and from the close until the process has ended with the file saved.
// Run under Wine: bash scripts/wine-session.sh wine build/windows/bench/window_scale_bench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/windows/internet_through_proxy.h"
#include "support/windows/process_start.h"
#include "ui/windows/main_window.h"

namespace {

using quorvel::test::LoopbackHttpServer;

constexpr DWORD kGiveUpMs = 600000;  // a bound that only turns a hang into a failed run
// Five runs per count. After sorting, index kRuns / 2 = 2 is the median and the last entry is the
// maximum.
constexpr int kRuns = 5;

// Counter ticks divided by ticks per second: 25,000,000 ticks at 10,000,000 a second give 2.5 s.
double secondsSince(LARGE_INTEGER start) {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER now() {
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return counter;
}

std::string accountFileOf(int accounts) {
    std::string content;
    for (int i = 0; i < accounts; ++i) {
        content += "user" + std::to_string(i) + "|\xC3\xDC\xC2\xEB" + std::to_string(i) + "|host" +
                   std::to_string(i) + ".example.net|" + (i % 2 ? "192.0.2.7" : "") + "\r\n";
    }
    return content;
}

// A host path such as "/tmp/x" becomes "Z:\tmp\x"; any other path is returned unchanged.
std::string windowsPathOf(std::string path) {
    if (!path.empty() && path[0] == '/') {  // Wine: the host's root is drive Z:
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

// True only when the file opened and every byte was written; CREATE_ALWAYS replaces an existing
// file.
bool writeFile(const std::string& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok =
        file != INVALID_HANDLE_VALUE &&
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    ::CloseHandle(file);
    return ok;
}

// Reads in 64 KiB chunks until a read returns no bytes or fails; a file that cannot be opened
// gives an empty text.
std::string readFile(const std::string& path) {
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (file != INVALID_HANDLE_VALUE && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) &&
           got > 0) {
        bytes.append(buffer, got);
    }
    ::CloseHandle(file);
    return bytes;
}

// The program's visible main window, or null.
HWND shownMainWindow(DWORD processId) {
    // Carries the process id in and the found window out through LPARAM, since the capture-free
    // lambda must serve as a plain callback.
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* s = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            char name[64] = {};
            ::GetWindowThreadProcessId(window, &owner);
            ::GetClassNameA(window, name, sizeof name);
            if (owner == s->processId && std::strcmp(name, quorvel::kMainWindowClass) == 0 &&
                ::IsWindowVisible(window)) {
                s->found = window;
                // FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct Timing {
    double shown = 0;   // from the start to a visible window whose thread answers
    double closed = 0;  // from the close to the end of the process
};

// One start and close; false, with the reason printed, when the run went wrong.
bool measureOnce(int accounts, const std::string& content, Timing& timing) {
    quorvel::test::TempDir dir;
    const std::string folder = dir.path();
    // The copy runs in a fresh folder with the account file beside it; that file is read back
    // after the close.
    const std::string program = folder + "\\quorvel.exe";
    const std::string accountFile = folder + "\\peizhi.ini";
    ::CopyFileA(windowsPathOf(QUORVEL_EXECUTABLE).c_str(), program.c_str(), FALSE);
    // With no accounts, no file is written and the later saved check is skipped.
    if (!content.empty() && !writeFile(accountFile, content)) {
        std::printf("cannot write %s\n", accountFile.c_str());
        return false;
    }
    LoopbackHttpServer internet;  // answers the start's probe at once
    quorvel::test::actAsTheInternet(internet);
    std::string environment = quorvel::test::environmentWithProxy(internet.hostPort());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string why;
    // Taken before the start, so the shown time includes creating the process.
    const LARGE_INTEGER started = now();
    if (!quorvel::test::startProcess(program, "\"" + program + "\"", false, 0, environment.data(),
                                     startup, process, why)) {
        std::printf("%s\n", why.c_str());
        return false;
    }
    HWND window = nullptr;
    DWORD_PTR ignored = 0;
    // Each pass waits up to 1 ms on the process, so an early exit ends the search. The search
    // gives up after 600 s.
    while ((window = shownMainWindow(process.dwProcessId)) == nullptr &&
           ::WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT &&
           secondsSince(started) < 600) {
    }
    // SendMessageTimeout with WM_NULL returns only once the window's thread handles messages, so a
    // visible window that is still busy does not count as shown.
    const bool answers =
        window != nullptr &&
        ::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kGiveUpMs, &ignored) != 0;
    timing.shown = secondsSince(started);
    // The item count of the first SysListView32 child. Without a list the count is -1, which fails
    // the row check even for zero accounts.
    const HWND list =
        window == nullptr ? nullptr : ::FindWindowExA(window, nullptr, "SysListView32", nullptr);
    const LRESULT rows =
        list == nullptr ? -1 : ::SendMessageA(list, 0x1004 /* LVM_GETITEMCOUNT */, 0, 0);
    const LARGE_INTEGER closing = now();
    if (answers) {
        ::PostMessageA(window, WM_CLOSE, 0, 0);
    }
    // The close time runs until the process ends, which includes saving the file. On a timeout,
    // the exit code read next is STILL_ACTIVE, and the process is then terminated.
    const bool ended = ::WaitForSingleObject(process.hProcess, kGiveUpMs) == WAIT_OBJECT_0;
    timing.closed = secondsSince(closing);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    if (!ended) {
        ::TerminateProcess(process.hProcess, 99);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The file must read back exactly as it was written.
    const bool saved = content.empty() || readFile(accountFile) == content;
    // Any failure stops the whole benchmark, because main returns 1 on the first false.
    if (!answers || rows != accounts || !ended || exitCode != 0 || !saved) {
        std::printf("run failed: window %s, %ld rows, ended %d with %lu, file %s\n",
                    answers ? "shown" : "not shown", static_cast<long>(rows), ended ? 1 : 0,
                    static_cast<unsigned long>(exitCode), saved ? "saved" : "changed");
        return false;
    }
    return true;
}

}  // namespace

// A first argument replaces the three counts with one; std::atoi gives 0 for a non-number.
int main(int argc, char** argv) {
    std::vector<int> counts{0, 10000, 100000};
    if (argc > 1) {
        counts.assign(1, std::atoi(argv[1]));
    }
    std::printf("%9s %28s %28s\n", "accounts", "shown: median / max (s)",
                "closed: median / max (s)");
    for (const int accounts : counts) {
        // Built once per count and shared by its five runs.
        const std::string content = accountFileOf(accounts);
        std::vector<double> shown;
        std::vector<double> closed;
        for (int run = 0; run < kRuns; ++run) {
            Timing timing;
            if (!measureOnce(accounts, content, timing)) {
                return 1;
            }
            shown.push_back(timing.shown);
            closed.push_back(timing.closed);
        }
        // Once sorted, {1.4, 1.1, 2.0, 1.3, 1.2} gives a median of 1.3 and a maximum of 2.0.
        std::sort(shown.begin(), shown.end());
        std::sort(closed.begin(), closed.end());
        std::printf("%9d %19.3f / %6.3f %19.3f / %6.3f\n", accounts, shown[kRuns / 2], shown.back(),
                    closed[kRuns / 2], closed.back());
    }
    return 0;
}
