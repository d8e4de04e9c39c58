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
// read of a cell or a row has been answered, before its next call.
class DeletionAfterFirstRead final : public AccountList {
  public:
    explicit DeletionAfterFirstRead(std::shared_ptr<AccountList> list) : list_(std::move(list)) {}

    int insertRow(const Text& firstCell) override { return list_->insertRow(firstCell); }
    void setCell(int row, int column, const Text& text) override {
        list_->setCell(row, column, text);
    }
    Text getCell(int row, int column) override {
        Text text = list_->getCell(row, column);
        deleteOnce();
        return text;
    }
    int rowCount() override { return list_->rowCount(); }
    void deleteRow(int row) override { list_->deleteRow(row); }
    void deleteAllRows() override { list_->deleteAllRows(); }
    int selectedRow() override { return list_->selectedRow(); }
    std::optional<AccountRow> readRow(int row) override {
        std::optional<AccountRow> texts = list_->readRow(row);
        deleteOnce();
        return texts;
    }

    std::atomic<bool> deleted{false};

  private:
    void deleteOnce() {
        if (!deleted.exchange(true)) {
            list_->deleteRow(0);  // carried out on the UI thread, as the user's command is
        }
    }
    std::shared_ptr<AccountList> list_;
};

TEST_F(BatchRun, ThreeRowsGetThreeRequestsInOrderAndEachItsOwnVerdict) {
    addRows({"a", "b", "c"});
    answerHolding("b.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    // Row 0's verdict was written right after its request; the others keep their old text.
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", "old-b"}, {"c.example", "old-c"}}));
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kFailed}}));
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

// The run keeps to the indexes: rows that move up take the verdict meant for the index, and the
// index past the end sends nothing and writes nothing.
TEST_P(RowDeletedDuringARun, FollowsTheIndexesAndSendsNothingPastTheEnd) {
    const DeletionCase& c = GetParam();
    addRows({"a", "b", "c", "d"});
    answerHolding("b.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    front_->list()->deleteRow(c.deletedRow);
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
                     {"a.example", "b.example", "d.example"},
                     {{"b.example", "old-b"}, {"c.example", kInSync}, {"d.example", kUpdated}}},
        DeletionCase{"at",
                     1,
                     {"a.example", "b.example", "d.example"},
                     {{"a.example", kUpdated}, {"c.example", kInSync}, {"d.example", kUpdated}}},
        DeletionCase{"justBelow",
                     2,
                     {"a.example", "b.example", "d.example"},
                     {{"a.example", kUpdated}, {"b.example", kInSync}, {"d.example", kUpdated}}},
        DeletionCase{"last",
                     3,
                     {"a.example", "b.example", "c.example"},
                     {{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kFailed}}}),
    [](const testing::TestParamInfo<DeletionCase>& info) { return std::string(info.param.name); });

TEST_F(BatchRun, ClearingTheListEndsTheRequestsAndLeavesNoStatus) {
    addRows({"a", "b", "c"});
    answerHolding("b.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    front_->list()->deleteAllRows();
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
    front_->list()->deleteRow(2);
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(), (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(statuses(), (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"", ""}}));
}

// A user's command can run on the UI thread between any two list calls of the worker. Here the
// first row goes just after the worker's first call: every request must still carry one account's
// own user name, password, domain and IP.
TEST_F(BatchRun, EveryRequestHoldsOneAccountsOwnTextsWhenARowGoesMidRead) {
    addRows({"a", "b", "c"});
    answerHolding("none");
    auto list = std::make_shared<DeletionAfterFirstRead>(front_->list());
    startUpdateThread(list, endpoints_);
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

    startRun();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(), (std::vector<std::string>{"a.example", "b.example", "a.example",
                                                            "b.example", "c.example"}));
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kFailed}}));
}

// The second run starts while the first one's request for row 0 is held: the runs overlap.
TEST_F(BatchRun, TwoOverlappingRunsBothUpdateEveryRow) {
    addRows({"a", "b", "c"});
    answerHolding("a.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    startRun();
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    std::map<std::string, int> perDomain;
    for (const std::string& domain : requestedDomains()) {
        ++perDomain[domain];
    }
    EXPECT_EQ(perDomain,
              (std::map<std::string, int>{{"a.example", 2}, {"b.example", 2}, {"c.example", 2}}));
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kFailed}}));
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
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kFailed}}));
}

}  // namespace
}  // namespace quorvel
