// The batch update run on a worker thread over a front end's real list, whose every call the UI
// thread serves, against the loopback test provider: the cases that every front end passes.
// tests/ddns/linux/ and tests/ddns/windows/ supply the list and add the cases of their own.
#include "ddns/update_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account_row.h"
#include "ddns/update_run_fixture.h"
#include "platform/threads.h"

namespace quorvel {
namespace {

using namespace test;  // the fixture and its texts

// The real list, with a user who deletes row 0 on the UI thread right after the worker's first
// step on the list (the click's claim is the list's first step, on the UI thread).
class DeletionAfterFirstStep final : public AccountList {
  public:
    DeletionAfterFirstStep(std::shared_ptr<AccountList> list, std::shared_ptr<UpdateLedger> ledger)
        : list_(std::move(list)), ledger_(std::move(ledger)) {}

    int insertRow(const Text& firstCell) override { return list_->insertRow(firstCell); }
    void setCell(int row, int column, const Text& text) override {
        list_->setCell(row, column, text);
    }
    Text getCell(int row, int column) override { return list_->getCell(row, column); }
    int rowCount() override { return list_->rowCount(); }
    void deleteRow(int row) override { list_->deleteRow(row); }
    void deleteAllRows() override { list_->deleteAllRows(); }
    int selectedRow() override { return list_->selectedRow(); }
    std::optional<AccountRow> readRow(int row) override { return list_->readRow(row); }
    bool runAlone(const std::function<void()>& work) override {
        const bool ran = list_->runAlone(work);
        if (++steps_ == 2) {
            deleteRowTellingLedger(*list_, *ledger_, 0);  // carried out on the UI thread
            deleted = true;
        }
        return ran;
    }

    std::atomic<bool> deleted{false};

  private:
    std::shared_ptr<AccountList> list_;
    std::shared_ptr<UpdateLedger> ledger_;
    std::atomic<int> steps_{0};
};

TEST_F(BatchRun, ThreeRowsGetThreeRequestsInOrderAndEachItsOwnVerdict) {
    addRows({"a", "b", "c"});
    answerHolding("b.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    // Row 0's verdict was written right after its request; row 1's request is out, and row 2
    // waits: no earlier verdict stands for this run.
    EXPECT_EQ(
        statuses(),
        (Statuses{{"a.example", kUpdated}, {"b.example", kSending}, {"c.example", kWaiting}}));
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kBadauth}}));
    const std::vector<std::string> requests = provider_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], updateRequest("dXNlci1hOnBhc3MtYQ==", "a.example"));
    EXPECT_EQ(requests[1], updateRequest("dXNlci1iOnBhc3MtYg==", "b.example", "192.0.2.2"));
    EXPECT_EQ(requests[2], updateRequest("dXNlci1jOnBhc3MtYw==", "c.example"));
}

TEST_F(BatchRun, AnEmptyListSendsNothing) {
    startRun();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_TRUE(provider_.requests().empty());
    EXPECT_TRUE(front_->rows().empty());
}

struct DeletionCase {
    const char* name;
    int deletedRow;  // while row 1 ("b") has its request out
    std::vector<std::string> requested;
    Statuses after;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DeletionCase& c, std::ostream* out) {
    *out << c.name;
}

class RowDeletedDuringARun : public BatchRun, public testing::WithParamInterface<DeletionCase> {};

// Each verdict goes into the row that holds its account when it comes, wherever that row moved; a
// deleted row's account is not sent, or its answer is written nowhere, and no row is left saying
// that it is being updated.
TEST_P(RowDeletedDuringARun, WritesEachVerdictIntoItsAccountsRow) {
    const DeletionCase& c = GetParam();
    addRows({"a", "b", "c", "d"});
    answerHolding("b.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    deleteRow(c.deletedRow);
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(), c.requested);
    EXPECT_EQ(statuses(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowDeletedDuringARun,
    testing::Values(
        DeletionCase{"above",
                     0,
                     {"a.example", "b.example", "c.example", "d.example"},
                     {{"b.example", kInSync}, {"c.example", kBadauth}, {"d.example", kUpdated}}},
        DeletionCase{"at",
                     1,
                     {"a.example", "b.example", "c.example", "d.example"},
                     {{"a.example", kUpdated}, {"c.example", kBadauth}, {"d.example", kUpdated}}},
        DeletionCase{"justBelow",
                     2,
                     {"a.example", "b.example", "d.example"},
                     {{"a.example", kUpdated}, {"b.example", kInSync}, {"d.example", kUpdated}}},
        DeletionCase{"last",
                     3,
                     {"a.example", "b.example", "c.example"},
                     {{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kBadauth}}}),
    [](const testing::TestParamInfo<DeletionCase>& info) { return std::string(info.param.name); });

TEST_F(BatchRun, ClearingTheListEndsTheRequestsAndLeavesNoStatus) {
    addRows({"a", "b", "c"});
    answerHolding("b.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    clearRows();
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_TRUE(front_->rows().empty());
    EXPECT_EQ(requestedDomains(), (std::vector<std::string>{"a.example", "b.example"}));
}

// A row can lose its texts (a line of the file with nothing before its IP, or a user who clears
// the cells): with no user name, password and domain it names no account and is not sent. A row
// with any one of them is still sent.
TEST_F(BatchRun, ARowWithoutUserNamePasswordAndDomainIsNotSent) {
    addRows({"a"});
    front_->addRow({"", "", "", "203.0.113.9", "old-empty"});
    front_->addRow({"", "pass-only", "", "", ""});
    addRows({"b"});
    answerHolding("none");  // the row with an empty domain must not wait at the gate
    startRun();
    ASSERT_TRUE(waitForRunsToEnd());
    const std::vector<std::string> requests = provider_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(hostnameOf(requests[0]), "a.example");
    EXPECT_EQ(requests[1], updateRequest("OnBhc3Mtb25seQ==", ""));  // ":pass-only"
    EXPECT_EQ(hostnameOf(requests[2]), "b.example");
    EXPECT_EQ(statuses()[1], (std::pair<Text, Text>{"", "old-empty"}));
}

// Rows deleted during a run leave indexes past the end, and a row may hold no account at all:
// neither sends a request.
TEST_F(BatchRun, RowsThatAreGoneOrHoldNoAccountSendNothing) {
    addRows({"a", "b", "c"});
    front_->list()->insertRow("");
    front_->list()->setCell(3, Ip, "192.0.2.9");
    answerHolding("a.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    deleteRow(2);
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(statuses(), (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"", ""}}));
}

// A user's command can run on the UI thread between any two steps of the worker. Here the first
// row goes just after the worker's first step: every request still carries one account's own user
// name, password, domain and IP, and every verdict lands in its own account's row.
TEST_F(BatchRun, EveryRequestHoldsOneAccountsOwnTextsWhenARowGoesMidRun) {
    addRows({"a", "b", "c"});
    answerHolding("none");
    auto list = std::make_shared<DeletionAfterFirstStep>(front_->list(), ledger_);
    startUpdateThread(list, ledger_, endpoints_);
    ASSERT_TRUE(waitForRunsToEnd());
    ASSERT_TRUE(list->deleted);
    const std::map<std::string, std::string> wholeRequestOf = {
        {"a.example", updateRequest("dXNlci1hOnBhc3MtYQ==", "a.example")},  // "user-a:pass-a"
        {"b.example", updateRequest("dXNlci1iOnBhc3MtYg==", "b.example", "192.0.2.2")},
        {"c.example", updateRequest("dXNlci1jOnBhc3MtYw==", "c.example")},
    };
    const std::vector<std::string> requests = provider_.requests();
    ASSERT_FALSE(requests.empty());
    for (const std::string& request : requests) {
        const std::string domain = hostnameOf(request);
        ASSERT_TRUE(wholeRequestOf.contains(domain)) << request;
        EXPECT_EQ(request, wholeRequestOf.at(domain));
    }
    EXPECT_EQ(statuses(), (Statuses{{"b.example", kInSync}, {"c.example", kBadauth}}));
}

TEST_F(BatchRun, ARowAddedDuringARunWaitsForTheNextRun) {
    addRows({"a", "b"});
    answerHolding("a.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    addRows({"c"});
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", "old-c"}}));

    // Twelve seconds later the confirmed accounts are spared; only the new row goes out.
    now_ += 12;
    startRun();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(),
              (std::vector<std::string>{"a.example", "b.example", "c.example"}));
    const Text spared = "12 秒前已确认, 1 分钟内不再发送";
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", spared}, {"b.example", spared}, {"c.example", kBadauth}}));
}

// The second click comes while the first run's request for row 0 is held: every row is the
// first run's, sent or queued, so the second click sends nothing.
TEST_F(BatchRun, AClickDuringARunSendsNoRowTwice) {
    addRows({"a", "b", "c"});
    answerHolding("a.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    startRun();
    EXPECT_EQ(
        statuses(),
        (Statuses{{"a.example", kSending}, {"b.example", kWaiting}, {"c.example", kWaiting}}));
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(),
              (std::vector<std::string>{"a.example", "b.example", "c.example"}));
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kBadauth}}));
}

// The run starts and the box opens before the UI thread serves anything, so every list call of
// the run is served by the box's own loop; the box is closed only once the run has ended.
TEST_F(BatchRun, AModalMessageBoxDoesNotStopARun) {
    addRows({"a", "b", "c"});
    startRun();
    EXPECT_TRUE(front_->keepModalBoxOpenUntil([] { return runningDetachedThreads() == 0; }))
        << "the run did not end while the box was open";
    EXPECT_EQ(requestedDomains(),
              (std::vector<std::string>{"a.example", "b.example", "c.example"}));
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kBadauth}}));
}

}  // namespace
}  // namespace quorvel
