// The account list's seven operations on the real Win32 list view of the main window, called from
// the UI thread, from a worker thread while the UI thread serves it (in its loop or inside a
// MessageBoxA), after the window is gone, and after the list has let go of its list view.
#include "platform/windows/list_view_account_list.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/account_list_callers.h"
#include "accounts/account_list_calls.h"
#include "accounts/account_row.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "ui/windows/main_window.h"
#include "ui/windows/win32_test_support.h"

namespace quorvel {
namespace {

using test::TempDir;

using namespace test;  // the calls, cases and callers of account_list_calls.h and _callers.h

// Texts of exactly `bytes` bytes, around the sizes at which a reading buffer may run full: all
// ASCII, and ending in a two-byte character that a cut copy could not hold whole.
struct SizedTexts {
    std::vector<Call> calls;
    std::vector<Cells> rows;
};

SizedTexts textsAroundBufferSizes() {
    SizedTexts sized;
    int row = 0;
    for (std::size_t power = 128; power <= 8192; power *= 2) {
        for (std::size_t bytes = power - 3; bytes <= power + 2; ++bytes) {
            const Text ascii(bytes, 'a');
            const Text twoByteEnd = Text(bytes - 2, 'b') + "甲";
            sized.calls.push_back(insertRow(ascii, row));
            sized.calls.push_back(setCell(row, Status, twoByteEnd));
            sized.calls.push_back(getCell(row, UserName, ascii));
            sized.calls.push_back(getCell(row, Status, twoByteEnd));
            sized.rows.push_back({ascii, "", "", "", twoByteEnd});
            ++row;
        }
    }
    return sized;
}

const std::vector<ListCase>& listCases() {
    static const std::vector<ListCase> cases = [] {
        std::vector<ListCase> all = sharedListCases();
        const SizedTexts sized = textsAroundBufferSizes();
        all.push_back(
            {"CellsAroundBufferSizesAreReturnedWhole", {}, -1, sized.calls, sized.rows, -1});
        return all;
    }();
    return cases;
}

constexpr char kBoxTitle[] = "请稍候";

// Opens a MessageBoxA on this thread; the worker starts once the box is there and presses its OK
// button when it is done. Returns the box's result.
int runWorkerInsideMessageBox(std::unique_ptr<Worker>& worker, std::shared_ptr<AccountList> list,
                              const std::vector<Call>& calls) {
    const DWORD uiThread = GetCurrentThreadId();
    auto box = std::make_shared<std::atomic<HWND>>(nullptr);
    worker = std::make_unique<Worker>(
        std::move(list), calls,
        [uiThread, box] {
            box->store(test::waitForThreadWindow(uiThread, test::kDialogWindowClass, kBoxTitle));
            return box->load() != nullptr;
        },
        [box] {
            // Still open: the calls were served by the box's own loop.
            if (box->load() != nullptr && IsWindowVisible(box->load())) {
                test::pressOk(box->load());
            }
        });
    const UINT_PTR safety = SetTimer(nullptr, 0, 60000, closeThisThreadsBoxes);
    const int result =
        MessageBoxA(nullptr, "正在读写列表", kBoxTitle, MB_OK | MB_TASKMODAL | MB_ICONINFORMATION);
    KillTimer(nullptr, safety);
    return result;
}

// The real main window, shown, holding the case's rows with the user's selection made.
class Win32ListFront final : public ListFront {
  public:
    void open(const ListCase& listCase) {
        window_ = std::make_unique<MainWindow>(dir_.file(kAccountFileName),
                                               test::refusedEndpoints(offline_));
        ASSERT_TRUE(window_->create());
        view_ = window_->control(ControlId::AccountList);
        list_ = window_->accountList();
        window_->showAsForeground();
        test::fillList(*list_, listCase.rows);
        if (listCase.userSelects >= 0) {
            ASSERT_TRUE(test::clickRow(*window_, view_, listCase.userSelects));
        }
        ASSERT_EQ(test::listSelectedRow(view_), listCase.userSelects);
        ASSERT_EQ(test::listRows(view_), listCase.rows);
    }

    std::shared_ptr<AccountList> list() override { return list_; }
    std::vector<Cells> shownRows() override { return test::listRows(view_); }
    int shownSelectedRow() override { return test::listSelectedRow(view_); }
    bool serveUntil(const std::function<bool()>& condition) override {
        return test::serveUntil(condition, window_.get());
    }
    std::unique_ptr<Worker> runInsideModalBox(const std::vector<Call>& calls) override {
        std::unique_ptr<Worker> worker;
        const int result = runWorkerInsideMessageBox(worker, list_, calls);
        EXPECT_EQ(result, IDOK) << "the box was not closed by the worker";
        return worker;
    }
    void closeWindow() override {
        window_.reset();
        EXPECT_FALSE(IsWindow(view_));
    }
    // The window's own list: the window and its list view stay.
    void detachList() override { std::dynamic_pointer_cast<ListViewAccountList>(list_)->detach(); }

  private:
    TempDir dir_;
    test::RefusedPort offline_;  // no network for the window's endpoints
    std::unique_ptr<MainWindow> window_;
    HWND view_ = nullptr;
    std::shared_ptr<AccountList> list_;
};

class AccountListOperationsTest : public testing::TestWithParam<std::tuple<ListCase, Caller>> {};

TEST_P(AccountListOperationsTest, CallsHaveTheirEffect) {
    const auto& [listCase, caller] = GetParam();
    Win32ListFront front;
    ASSERT_NO_FATAL_FAILURE(front.open(listCase));
    runListCase(front, listCase, caller);
}

INSTANTIATE_TEST_SUITE_P(AllCallers, AccountListOperationsTest,
                         testing::Combine(testing::ValuesIn(listCases()),
                                          testing::ValuesIn(kAllCallers)),
                         caseAndCallerName);

class AccountListShutdownTest : public testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<MainWindow>(dir_.file(kAccountFileName),
                                               test::refusedEndpoints(offline_));
        ASSERT_TRUE(window_->create());
        list_ = window_->accountList();
    }

    TempDir dir_;
    test::RefusedPort offline_;
    std::unique_ptr<MainWindow> window_;
    std::shared_ptr<AccountList> list_;
};

// The worker's call is waiting in the UI thread's queue when the window goes: it returns, and
// answers as for no window.
TEST_F(AccountListShutdownTest, CallWaitingWhenTheWindowIsDestroyedAnswersAsForNoWindow) {
    list_->insertRow("用户甲");
    Worker worker(list_, {rowCount(1), getCell(0, UserName, "用户甲")});
    // The UI thread serves nothing until the worker's message waits for it.
    ASSERT_TRUE(test::waitWithoutMessages(
        [] { return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0; }));
    window_.reset();
    ASSERT_TRUE(test::serveUntil([&] { return worker.finished(); }));
    ASSERT_TRUE(worker.called());
    EXPECT_EQ(worker.outcomes(), (std::vector<Outcome>{number(0), text("")}));
}

// Workers walk the rows as update runs do, again and again, until the list reads as empty; the
// window is destroyed while every one of them is in the middle of its walk.
TEST_F(AccountListShutdownTest, WorkersStillRunningWhenTheWindowIsDestroyedAllEnd) {
    list_->insertRow("用户甲");
    list_->insertRow("用户乙");
    test::RowWalkers walkers(list_, 4);
    bool destroyed = false;
    const bool ended = test::serveUntil([&] {
        if (!destroyed && walkers.allWalked(5)) {
            EXPECT_EQ(list_->getCell(1, Status), "用户乙");
            window_.reset();
            destroyed = true;
        }
        return destroyed && walkers.allEnded();
    });
    ASSERT_TRUE(destroyed) << "the workers never got going";
    EXPECT_TRUE(ended) << "a worker still runs after the window was destroyed";
}

// A load pauses the list's drawing: rows added, changed and deleted meanwhile are all shown once
// it resumes, and the list view's count is exactly the rows', whatever steps it was told in.
struct PausedLoad {
    const char* name;
    int rowsAdded;
    std::vector<int> rowsDeleted;  // while paused, in this order
};

std::ostream& operator<<(std::ostream& out, const PausedLoad& load) {
    return out << load.name;
}

class PausedLoadTest : public testing::TestWithParam<PausedLoad> {};

TEST_P(PausedLoadTest, EveryRowIsShownOnceDrawingResumes) {
    const PausedLoad& load = GetParam();
    TempDir dir;
    test::RefusedPort offline;
    MainWindow window(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    ASSERT_TRUE(window.create());
    window.showAsForeground();
    const HWND view = window.control(ControlId::AccountList);
    std::vector<Cells> rows;
    for (int i = 0; i < load.rowsAdded; ++i) {
        const Text n = std::to_string(i);
        rows.push_back(
            {"用户" + n, "密码" + n, n + ".example.org", i % 2 ? "10.0.0." + n : "", ""});
    }
    window.loadStarts();
    test::fillList(*window.accountList(), rows);
    for (const int row : load.rowsDeleted) {
        window.accountList()->deleteRow(row);
        rows.erase(rows.begin() + row);
    }
    window.loadEnds();
    EXPECT_EQ(test::listRows(view), rows);
    EXPECT_EQ(window.accountList()->rowCount(), static_cast<int>(rows.size()));
    EXPECT_EQ(test::listSelectedRow(view), -1);
    if (!rows.empty()) {  // the last row is there to be chosen, and no row past it
        const int last = static_cast<int>(rows.size()) - 1;
        SendMessageW(view, LVM_ENSUREVISIBLE, static_cast<WPARAM>(last), FALSE);
        ASSERT_TRUE(test::clickRow(window, view, last));
        EXPECT_EQ(window.accountList()->selectedRow(), last);
    }
}

INSTANTIATE_TEST_SUITE_P(Loads, PausedLoadTest,
                         testing::Values(PausedLoad{"Nothing", 0, {}}, PausedLoad{"OneRow", 1, {}},
                                         PausedLoad{"JustPastAStep", 5, {}},
                                         PausedLoad{"ThousandsWithDeletes", 3000, {2999, 0, 1500}},
                                         PausedLoad{"AllDeleted", 3, {0, 0, 0}}),
                         [](const testing::TestParamInfo<PausedLoad>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace quorvel
