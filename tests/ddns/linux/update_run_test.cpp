// The batch update run over the real Qt list (table view, model, and the list operations that a
// worker calls on the UI thread): the list behind the shared cases of tests/ddns/, and the list
// let go of in the middle of a run.
#include "ddns/update_run.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "accounts/account_row.h"
#include "ddns/update_run_fixture.h"
#include "platform/linux/account_table_model.h"
#include "platform/linux/account_table_rows.h"
#include "platform/linux/list_view_account_list.h"
#include "platform/threads.h"

namespace quorvel {
namespace test {
namespace {

// The bound only ends a broken run.
constexpr auto kLimit = std::chrono::seconds(60);

// A table view with its model and the list on them, as the window builds them.
class QtBatchRunFront final : public BatchRunFront {
  public:
    QtBatchRunFront()
        : view_(std::make_unique<QTableView>()), model_(new AccountTableModel(view_.get())) {
        view_->setModel(model_);
        list_ = std::make_shared<ListViewAccountList>(view_.get(), model_);
    }
    ~QtBatchRunFront() override {
        list_->detach();  // as the window does before its widgets go
    }

    std::shared_ptr<AccountList> list() override { return list_; }
    void addRow(const Cells& cells) override { fillModel(*model_, {cells}); }
    std::vector<Cells> rows() override { return modelRows(*model_); }
    bool serveUntil(const std::function<bool()>& condition) override {
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool keepModalBoxOpenUntil(const std::function<bool()>& condition) override {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf16(u"信息："),
                        QString::fromUtf16(u"请输入完整的账号信息"), QMessageBox::Ok);
        bool heldWhileOpen = false;
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            heldWhileOpen = condition();
            if (heldWhileOpen || std::chrono::steady_clock::now() > deadline) {
                box.done(QMessageBox::Ok);
            }
        });
        closer.start(10);
        box.exec();
        closer.stop();
        return heldWhileOpen;
    }

    // The window goes: the list first, then, unless kept, the widgets.
    void detach(bool destroyWidgets) {
        list_->detach();
        if (destroyWidgets) {
            view_.reset();
            model_ = nullptr;
        }
    }

  private:
    std::unique_ptr<QTableView> view_;
    AccountTableModel* model_;  // owned by the view
    std::shared_ptr<ListViewAccountList> list_;
};

class RunAfterDetach : public BatchRun, public testing::WithParamInterface<bool> {
  protected:
    QtBatchRunFront& qt() { return static_cast<QtBatchRunFront&>(*front_); }
};

// The window goes while row 0's request is out: the worker writes nothing, reads nothing of the
// list any more, sends nothing more, and ends.
TEST_P(RunAfterDetach, TheWorkerTouchesNothingAndEnds) {
    const bool widgetsDestroyed = GetParam();
    addRows({"a", "b", "c"});
    answerHolding("a.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    const Statuses before = statuses();
    qt().detach(widgetsDestroyed);
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    if (!widgetsDestroyed) {
        EXPECT_EQ(statuses(), before);
    }
    EXPECT_EQ(requestedDomains(), std::vector<std::string>{"a.example"});
}

INSTANTIATE_TEST_SUITE_P(Window, RunAfterDetach, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WidgetsDestroyed" : "WidgetsKept");
                         });

}  // namespace

std::unique_ptr<BatchRunFront> openBatchRunFront(const DdnsEndpoints&) {
    return std::make_unique<QtBatchRunFront>();
}

}  // namespace test
}  // namespace quorvel
