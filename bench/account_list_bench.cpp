// The account list at the scale of 100,000 accounts, and a worker's cell access round trip.
// Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPixmap>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "accounts/account_file.h"
#include "percentiles.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"
#include "ui/editing_commands.h"
#include "ui/linux/main_window.h"

namespace quorvel {
namespace {

constexpr int kAccounts = 100000;

std::string accountFileOf(int accounts) {
    std::string content;
    for (int i = 0; i < accounts; ++i) {
        content += "user" + std::to_string(i) + "|密码" + std::to_string(i) + "|host" +
                   std::to_string(i) + ".example.net|" + (i % 2 ? "192.0.2.7" : "") + "\r\n";
    }
    return content;
}

// From the file on disk to the first paint of a window that shows all the accounts.
void BM_LoadAndFirstPaint(benchmark::State& state) {
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    test::writeFileBytes(path, accountFileOf(kAccounts));
    for (auto _ : state) {
        auto* window = new MainWindow(path);
        window->runCreatedEvent();
        window->showCentred();
        const QPixmap painted = window->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        state.PauseTiming();
        if (window->accountList()->rowCount() != kAccounts) {
            state.SkipWithError("not every account was loaded");
        }
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save(benchmark::State& state) {
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    test::writeFileBytes(path, accountFileOf(kAccounts));
    MainWindow window(path);
    window.runCreatedEvent();
    for (auto _ : state) {
        saveAccounts(*window.accountList(), path);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(5);

// A save of 100,000 rows that each carry a note after the IP: every note is given back to its row
// by the row's cells, so the save stays linear in the rows. Argument 1: the first row was deleted
// before the save, so no row is where it was loaded.
void BM_SaveWithFieldsAfterTheIp(benchmark::State& state) {
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    std::string content;
    for (int i = 0; i < kAccounts; ++i) {
        const std::string number = std::to_string(i);
        content += "user" + number + "|pw" + number + "|host" + number +
                   ".example.net|192.0.2.7|note " + number + "\r\n";
    }
    test::writeFileBytes(path, content);
    MainWindow window(path);
    AccountFileState fileState = loadAccountFile(*window.accountList(), path);
    if (state.range(0) == 1) {
        window.accountList()->deleteRow(0);
        content.erase(0, content.find('\n') + 1);
    }
    for (auto _ : state) {
        saveAccountFile(*window.accountList(), path, fileState);
    }
    if (test::readFileBytes(path) != content) {
        state.SkipWithError("a note did not come back");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_SaveWithFieldsAfterTheIp)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One account whose password is 10 MB (a file pasted into the box, say): a paint of the window
// that shows it, which a close under a window manager brings as the window loses the focus, and
// the close itself with its save.
void BM_TenMegabyteCellPaintAndClose(benchmark::State& state) {
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    const std::string file =
        "user|" + std::string(std::size_t{10} << 20, 'p') + "|a.example.net|\r\n";
    std::vector<double> paintUs;
    std::vector<double> closeUs;
    for (auto _ : state) {
        state.PauseTiming();
        test::writeFileBytes(path, file);
        auto* window = new MainWindow(path);
        window->runCreatedEvent();
        window->showCentred();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const QPixmap painted = window->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        const auto paintedAt = std::chrono::steady_clock::now();
        window->close();  // deletes itself later: WA_DeleteOnClose
        const auto closedAt = std::chrono::steady_clock::now();
        paintUs.push_back(std::chrono::duration<double, std::micro>(paintedAt - start).count());
        closeUs.push_back(std::chrono::duration<double, std::micro>(closedAt - paintedAt).count());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (test::readFileBytes(path) != file) {
            state.SkipWithError("the close did not save the account as it was");
        }
        state.ResumeTiming();
    }
    reportPercentiles(state, "paint", paintUs);
    reportPercentiles(state, "close", closeUs);
}
BENCHMARK(BM_TenMegabyteCellPaintAndClose)->Unit(benchmark::kMillisecond)->Iterations(3);

// "添加" on the window's list of 100,000 accounts: the check for the same account reads every
// row's user name. Argument 0: a new account, which is then added (and removed again between
// the samples); 1: the account of the last row in other letter case, refused with its box.
void BM_AddToAHundredThousandAccounts(benchmark::State& state) {
    test::TempDir dir;
    const std::string path = dir.file("peizhi.ini");
    test::writeFileBytes(path, accountFileOf(kAccounts));
    MainWindow window(path);
    window.runCreatedEvent();
    AccountList& list = *window.accountList();
    const bool listed = state.range(0) == 1;
    const Text user = listed ? "user" + std::to_string(kAccounts - 1) : "newcomer";
    const Text domain =
        listed ? "HOST" + std::to_string(kAccounts - 1) + ".example.NET" : "new.example.net";
    test::BoxRecorder recorder;
    std::vector<double> microseconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        addAccount(list, [&](EntryBox box) -> Text {
            switch (box) {
                case EntryBox::UserName:
                    return user;
                case EntryBox::Password:
                    return "pw";
                case EntryBox::Domain:
                    return domain;
                case EntryBox::Ip:
                    return "192.0.2.9";
            }
            return {};
        });
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        state.PauseTiming();
        const bool added = list.rowCount() == kAccounts + 1;
        if (added == listed || recorder.boxes.size() != (listed ? microseconds.size() : 0)) {
            state.SkipWithError("the add did not do what the account asks");
            break;
        }
        list.deleteRow(kAccounts);
        state.ResumeTiming();
    }
    reportPercentiles(state, "add", microseconds);
}
BENCHMARK(BM_AddToAHundredThousandAccounts)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

// A worker reads one cell and writes another while the UI thread idles in its event loop.
void BM_WorkerCellRoundTrip(benchmark::State& state) {
    test::TempDir dir;
    MainWindow window(dir.file("peizhi.ini"));
    auto list = window.accountList();
    list->insertRow("user");
    std::vector<double> microseconds;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int i = 0; i < 1000; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const Text user = list->getCell(0, 0);
                list->setCell(0, 4, user);
                microseconds.push_back(std::chrono::duration<double, std::micro>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
            }
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        worker.join();
    }
    reportPercentiles(state, "round_trip", microseconds);
}
BENCHMARK(BM_WorkerCellRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quorvel
