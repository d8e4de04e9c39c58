// The account list's seven operations on the real Qt table view, called from the UI thread, from a
// worker thread while the UI thread serves it (in its event loop or in a modal box), after the
// window is gone, and after the list has let go of its view.
#include "platform/linux/list_view_account_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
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
#include "platform/linux/account_table_model.h"
#include "platform/linux/account_table_rows.h"
#include "support/hang_limit.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window.h"
#include "ui/window_layout.h"

namespace quorvel {
namespace {

using test::kLimitMs;

using test::TempDir;

using namespace test;  // the calls, cases and callers of account_list_calls.h and _callers.h

const std::vector<ListCase>& listCases() {
    static const std::vector<ListCase> cases = [] {
        std::vector<ListCase> all = sharedListCases();
        // Not GBK: 0xFF is no lead byte, 0x81 0x20 is no pair, and a lead byte ends the text.
        const Text badName =
            "\xFF\x80"
            "abc";
        const Text badPassword = "\x81 x\xFE";
        all.push_back({"BytesThatAreNotGbkAreKeptUnchanged",
                       {},
                       -1,
                       {insertRow(badName, 0), setCell(0, Password, badPassword),
                        getCell(0, UserName, badName), getCell(0, Password, badPassword)},
                       {{badName, badPassword, "", "", ""}},
                       -1});
        return all;
    }();
    return cases;
}

// Runs an event loop on this thread until the condition holds or the limit passes.
bool runEventLoopUntil(const std::function<bool()>& condition) {
    QEventLoop loop;
    QDeadlineTimer deadline(kLimitMs);
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return condition();
}

// Opens a modal message box, starts the worker from inside its loop, and closes the box with its
// OK button once the worker has finished.
std::unique_ptr<Worker> runWorkerInsideModalBox(std::shared_ptr<AccountList> list,
                                                const std::vector<Call>& calls) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("信息："), QStringLiteral("请稍候"),
                    QMessageBox::Ok);
    std::unique_ptr<Worker> worker;
    QDeadlineTimer deadline(kLimitMs);
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (deadline.hasExpired()) {
            box.done(0);
        } else if (worker == nullptr) {
            if (QApplication::activeModalWidget() == &box) {
                worker = std::make_unique<Worker>(list, calls);
            }
        } else if (worker->finished()) {
            poll.stop();
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    poll.start();
    box.exec();
    return worker;
}

int viewSelectedRow(const QTableView& view) {
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The user selects a row the way a user does: a left click on it.
void clickRow(QTableView& view, int row) {
    const QRect cell = view.visualRect(view.model()->index(row, UserName));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// The real main window, shown, holding the case's rows with the user's selection made; or, for a
// list to detach, a bare table view with its model and the list on them, as the window builds
// them.
class QtListFront final : public ListFront {
  public:
    void openWindow(const ListCase& listCase) {
        window_ = std::make_unique<MainWindow>(dir_.file(kAccountFileName));
        view_ = qobject_cast<QTableView*>(window_->control(ControlId::AccountList));
        ASSERT_NE(view_, nullptr);
        model_ = qobject_cast<AccountTableModel*>(view_->model());
        ASSERT_NE(model_, nullptr);
        list_ = window_->accountList();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        prepare(listCase);
    }

    void openBareView(const ListCase& listCase) {
        bareView_ = std::make_unique<QTableView>();
        bareModel_ = std::make_unique<AccountTableModel>();
        bareView_->setModel(bareModel_.get());
        bareView_->setSelectionBehavior(QAbstractItemView::SelectRows);
        bareView_->setSelectionMode(QAbstractItemView::SingleSelection);
        bareView_->resize(500, 355);
        bareList_ = std::make_shared<ListViewAccountList>(bareView_.get(), bareModel_.get());
        list_ = bareList_;
        view_ = bareView_.get();
        model_ = bareModel_.get();
        bareView_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bareView_.get()));
        prepare(listCase);
    }

    std::shared_ptr<AccountList> list() override { return list_; }
    std::vector<Cells> shownRows() override { return modelRows(*model_); }
    int shownSelectedRow() override { return viewSelectedRow(*view_); }
    bool serveUntil(const std::function<bool()>& condition) override {
        return runEventLoopUntil(condition);
    }
    std::unique_ptr<Worker> runInsideModalBox(const std::vector<Call>& calls) override {
        return runWorkerInsideModalBox(list_, calls);
    }
    void closeWindow() override {
        window_.reset();
        view_ = nullptr;
        model_ = nullptr;
    }
    void detachList() override { bareList_->detach(); }

  private:
    void prepare(const ListCase& listCase) {
        fillModel(*model_, listCase.rows);
        if (listCase.userSelects >= 0) {
            clickRow(*view_, listCase.userSelects);
        }
        ASSERT_EQ(viewSelectedRow(*view_), listCase.userSelects);
    }

    TempDir dir_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<QTableView> bareView_;
    std::unique_ptr<AccountTableModel> bareModel_;
    std::shared_ptr<ListViewAccountList> bareList_;
    QTableView* view_ = nullptr;
    AccountTableModel* model_ = nullptr;
    std::shared_ptr<AccountList> list_;
};

class AccountListOperationsTest : public testing::TestWithParam<std::tuple<ListCase, Caller>> {};

TEST_P(AccountListOperationsTest, CallsHaveTheirEffect) {
    const auto& [listCase, caller] = GetParam();
    QtListFront front;
    if (caller == Caller::WorkerAfterDetach) {
        ASSERT_NO_FATAL_FAILURE(front.openBareView(listCase));
    } else {
        ASSERT_NO_FATAL_FAILURE(front.openWindow(listCase));
    }
    runListCase(front, listCase, caller);
}

INSTANTIATE_TEST_SUITE_P(AllCallers, AccountListOperationsTest,
                         testing::Combine(testing::ValuesIn(listCases()),
                                          testing::ValuesIn(kAllCallers)),
                         caseAndCallerName);

// The cell keeps its bytes; only what the view shows replaces them.
TEST(AccountListTextTest, BytesThatAreNotGbkAreShownReplacedButStoredAsGiven) {
    TempDir dir;
    MainWindow window(dir.file(kAccountFileName));
    auto* view = qobject_cast<QTableView*>(window.control(ControlId::AccountList));
    ASSERT_NE(view, nullptr);
    const Text bad =
        "\xFF\x80"
        "abc";
    std::shared_ptr<AccountList> list = window.accountList();
    ASSERT_EQ(list->insertRow(bad), 0);
    const QString shown = view->model()->data(view->model()->index(0, UserName)).toString();
    EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"abc")) << shown.toStdString();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab();  // painting the row must not rewrite it
    EXPECT_EQ(list->getCell(0, UserName), bad);
}

// Linux thread state from /proc: 'S' while the thread sleeps, e.g. waiting for its answer.
char threadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t afterName = line.rfind(')');
    return afterName == std::string::npos || afterName + 2 >= line.size() ? '?'
                                                                          : line[afterName + 2];
}

TEST(AccountListShutdownTest, WorkerWaitingInACallWakesWhenTheWindowIsDeleted) {
    TempDir dir;
    auto window = std::make_unique<MainWindow>(dir.file(kAccountFileName));
    std::shared_ptr<AccountList> list = window->accountList();
    list->insertRow("用户甲");

    struct Seen {
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
        int count = -2;
        Text cell = "unset";
    };
    auto seen = std::make_shared<Seen>();
    std::thread worker([list, seen] {
        seen->tid = ::gettid();
        // The UI thread serves no call from here on, so this call can only end with the window.
        seen->count = list->rowCount();
        seen->cell = list->getCell(0, UserName);
        seen->done.store(true, std::memory_order_release);
    });

    // Asleep for a while in a row: waiting for the answer, not passing through a lock. Should it
    // still be on its way, the window is gone before it asks, and the verdict is the same.
    int asleepPolls = 0;
    ASSERT_TRUE(waitWithoutServing([&] {
        const pid_t tid = seen->tid.load();
        asleepPolls = tid != 0 && threadState(tid) == 'S' ? asleepPolls + 1 : 0;
        return asleepPolls >= 20;
    }));
    ASSERT_FALSE(seen->done.load());
    window.reset();
    const bool woke =
        waitWithoutServing([&] { return seen->done.load(std::memory_order_acquire); });
    if (!woke) {
        worker.detach();
        FAIL() << "the worker still waits after the window was deleted";
    }
    worker.join();
    EXPECT_EQ(seen->count, 0);
    EXPECT_EQ(seen->cell, "");
}

TEST(AccountListShutdownTest, WorkersStillRunningWhenTheWindowIsDeletedAllEnd) {
    TempDir dir;
    auto window = std::make_unique<MainWindow>(dir.file(kAccountFileName));
    std::shared_ptr<AccountList> list = window->accountList();
    list->insertRow("用户甲");
    list->insertRow("用户乙");

    // The window is deleted from inside the event loop while every worker is in the middle of its
    // walk.
    test::RowWalkers walkers(list, 4);
    bool deleted = false;
    const bool ended = runEventLoopUntil([&] {
        if (!deleted && walkers.allWalked(5)) {
            EXPECT_EQ(list->getCell(1, Status), "用户乙");
            window.reset();
            deleted = true;
        }
        return deleted && walkers.allEnded();
    });
    ASSERT_TRUE(deleted) << "the workers never got going";
    EXPECT_TRUE(ended) << "a worker still runs after the window was deleted";
}

}  // namespace
}  // namespace quorvel
