// Who calls the account list's operations, and in what state the UI thread is meanwhile: the
// worker thread that makes the calls, and one case of account_list_calls.h run by one caller.
// Each front end's list test puts its window behind ListFront and runs the same cases.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/account_list.h"
#include "accounts/account_list_calls.h"
#include "accounts/account_row.h"

namespace quorvel::test {

enum class Caller {
    UiThread,
    WorkerWhileLoopRuns,        // the UI thread serves the calls in its own loop
    WorkerWhileModalBoxIsOpen,  // ... in the loop of a modal box
    WorkerAfterWindowGone,      // nothing serves them any more
    WorkerAfterDetach,          // the list no longer reaches a control that still exists
};

inline const char* callerName(Caller caller) {
    switch (caller) {
        case Caller::UiThread:
            return "UiThread";
        case Caller::WorkerWhileLoopRuns:
            return "WorkerWhileLoopRuns";
        case Caller::WorkerWhileModalBoxIsOpen:
            return "WorkerWhileModalBoxIsOpen";
        case Caller::WorkerAfterWindowGone:
            return "WorkerAfterWindowGone";
        case Caller::WorkerAfterDetach:
            return "WorkerAfterDetach";
    }
    return "";
}

inline void PrintTo(Caller caller, std::ostream* out) {
    *out << callerName(caller);
}

inline const std::vector<Caller> kAllCallers = {
    Caller::UiThread, Caller::WorkerWhileLoopRuns, Caller::WorkerWhileModalBoxIsOpen,
    Caller::WorkerAfterWindowGone, Caller::WorkerAfterDetach};

// A test's name: the case's, then the caller's.
inline std::string caseAndCallerName(
    const testing::TestParamInfo<std::tuple<ListCase, Caller>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + callerName(std::get<1>(info.param));
}

// Generous: a limit only turns a hang into a failure, it never decides a passing verdict.
constexpr auto kCallLimit = std::chrono::seconds(60);

// Waits on this thread without serving a single event: whatever needs the UI thread cannot
// happen meanwhile.
inline bool waitWithoutServing(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kCallLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A thread that makes the calls once, after `start` has said yes, and runs `done` afterwards.
// Everything it uses is shared with it, so a worker that has to be abandoned after a hang still
// touches nothing freed.
class Worker {
  public:
    Worker(
        std::shared_ptr<AccountList> list, std::vector<Call> calls,
        std::function<bool()> start = [] { return true; }, std::function<void()> done = [] {})
        : state_(std::make_shared<State>()) {
        state_->list = std::move(list);
        state_->calls = std::move(calls);
        thread_ = std::thread([state = state_, start = std::move(start), done = std::move(done)] {
            if (start()) {
                state->outcomes = performAll(*state->list, state->calls);
                state->called.store(true, std::memory_order_release);
            }
            done();
            state->finished.store(true, std::memory_order_release);
        });
    }
    ~Worker() {
        if (finished()) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool finished() const { return state_->finished.load(std::memory_order_acquire); }
    // Whether the calls were made; their outcomes only then.
    bool called() const { return state_->called.load(std::memory_order_acquire); }
    const std::vector<Outcome>& outcomes() const { return state_->outcomes; }

  private:
    struct State {
        std::shared_ptr<AccountList> list;
        std::vector<Call> calls;
        std::vector<Outcome> outcomes;
        std::atomic<bool> called{false};
        std::atomic<bool> finished{false};
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// What a front end's test supplies: its list on a real control that holds the case's rows with
// the user's selection made, and the ways its UI thread serves, or no longer serves, the calls.
class ListFront {
  public:
    virtual ~ListFront() = default;

    virtual std::shared_ptr<AccountList> list() = 0;
    // What the control itself holds.
    virtual std::vector<Cells> shownRows() = 0;
    virtual int shownSelectedRow() = 0;
    // Serves the UI thread's loop until the condition holds; false if the limit passed first.
    virtual bool serveUntil(const std::function<bool()>& condition) = 0;
    // Opens a modal box on this thread, has a worker make the calls while it is open and closes
    // it once the worker is done; null when the box never opened.
    virtual std::unique_ptr<Worker> runInsideModalBox(const std::vector<Call>& calls) = 0;
    virtual void closeWindow() = 0;
    // The list lets go of its control, which stays with its rows.
    virtual void detachList() = 0;
};

inline void expectOutcomes(const std::vector<Outcome>& outcomes, const std::vector<Call>& calls,
                           bool windowGone) {
    ASSERT_EQ(outcomes.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Outcome expected = windowGone ? outcomeWithoutWindow(calls[i]) : calls[i].expected;
        EXPECT_EQ(outcomes[i], expected) << "call " << i;
    }
}

inline void expectShown(ListFront& front, const std::vector<Cells>& rows, int selected) {
    EXPECT_EQ(front.shownRows(), rows);
    EXPECT_EQ(front.shownSelectedRow(), selected);
}

// The case's calls made by the caller, with their outcomes and their effect on the control.
inline void runListCase(ListFront& front, const ListCase& listCase, Caller caller) {
    const std::vector<Call>& calls = listCase.calls;
    switch (caller) {
        case Caller::UiThread: {
            expectOutcomes(performAll(*front.list(), calls), calls, false);
            expectShown(front, listCase.rowsAfter, listCase.selectedAfter);
            break;
        }
        case Caller::WorkerWhileLoopRuns: {
            Worker worker(front.list(), calls);
            ASSERT_TRUE(front.serveUntil([&] { return worker.finished(); }));
            ASSERT_TRUE(worker.called());
            expectOutcomes(worker.outcomes(), calls, false);
            expectShown(front, listCase.rowsAfter, listCase.selectedAfter);
            break;
        }
        case Caller::WorkerWhileModalBoxIsOpen: {
            std::unique_ptr<Worker> worker = front.runInsideModalBox(calls);
            ASSERT_NE(worker, nullptr) << "the box never opened";
            ASSERT_TRUE(waitWithoutServing([&] { return worker->finished(); }));
            ASSERT_TRUE(worker->called()) << "the box never showed";
            expectOutcomes(worker->outcomes(), calls, false);
            expectShown(front, listCase.rowsAfter, listCase.selectedAfter);
            break;
        }
        case Caller::WorkerAfterWindowGone: {
            front.closeWindow();
            // Nothing serves the worker now, so it must finish on its own.
            Worker worker(front.list(), calls);
            ASSERT_TRUE(waitWithoutServing([&] { return worker.finished(); }));
            expectOutcomes(worker.outcomes(), calls, true);
            break;
        }
        case Caller::WorkerAfterDetach: {
            front.detachList();
            Worker worker(front.list(), calls);
            ASSERT_TRUE(waitWithoutServing([&] { return worker.finished(); }));
            expectOutcomes(worker.outcomes(), calls, true);
            // The control still exists, and the calls left it as it was.
            expectShown(front, listCase.rows, listCase.userSelects);
            break;
        }
    }
}

// Workers that walk the rows as update runs do (each status cell set from the row's user name),
// again and again, until the list reads as empty. What each one uses is shared with it, so a
// worker that has to be abandoned after a hang still touches nothing freed.
class RowWalkers {
  public:
    RowWalkers(const std::shared_ptr<AccountList>& list, int count) {
        for (int i = 0; i < count; ++i) {
            auto mine = std::make_shared<Progress>();
            progress_.push_back(mine);
            threads_.emplace_back([list, mine] {
                for (int rows = list->rowCount(); rows > 0; rows = list->rowCount()) {
                    for (int row = 0; row < rows; ++row) {
                        list->setCell(row, Status, list->getCell(row, UserName));
                    }
                    mine->rounds.fetch_add(1);
                }
                mine->done.store(true, std::memory_order_release);
            });
        }
    }
    ~RowWalkers() {
        for (std::size_t i = 0; i < threads_.size(); ++i) {
            if (progress_[i]->done.load(std::memory_order_acquire)) {
                threads_[i].join();
            } else {
                threads_[i].detach();
            }
        }
    }
    RowWalkers(const RowWalkers&) = delete;
    RowWalkers& operator=(const RowWalkers&) = delete;

    // Whether every worker has walked the rows at least this many times.
    bool allWalked(int rounds) const {
        return std::all_of(progress_.begin(), progress_.end(),
                           [rounds](const auto& p) { return p->rounds.load() >= rounds; });
    }
    // Whether every worker has found the list empty and ended.
    bool allEnded() const {
        return std::all_of(progress_.begin(), progress_.end(),
                           [](const auto& p) { return p->done.load(std::memory_order_acquire); });
    }

  private:
    struct Progress {
        std::atomic<int> rounds{0};
        std::atomic<bool> done{false};
    };
    std::vector<std::shared_ptr<Progress>> progress_;
    std::vector<std::thread> threads_;
};

}  // namespace quorvel::test
