// The window's ledger through its runs, on a clock of the test's, against the loopback provider:
// no account twice at once, none again within a minute of its confirmation, none again after a
// refusal until its row changes, each status in its own account's row, and the count of requests
// that rapid clicks send.
#include "ddns/update_ledger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ddns/ddns_test_support.h"
#include "ddns/status_text.h"
#include "ddns/update_run.h"
#include "platform/threads.h"
#include "support/gate.h"
#include "support/locked_memory_list.h"
#include "support/loopback_http_server.h"

namespace quorvel {
namespace {

// Waits on this thread; the limit only turns a hang into a failure, it never decides a pass.
bool waitWithoutServing(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

constexpr char kUpdated[] = "更新成功!";
constexpr char kInSync[] = "域名IP和你外网IP已同步!";
constexpr char kBadauth[] = "用户名或密码出错,请检查!";
constexpr char kNohost[] = "域名不存在或不属于该用户 (nohost)";
constexpr char kFault[] = "服务商故障 (911), 30 分钟后再试";
constexpr char kSending[] = "正在更新…";
constexpr char kWaiting[] = "等待更新…";

Text spared(int secondsAgo) {
    return std::to_string(secondsAgo) + " 秒前已确认, 1 分钟内不再发送";
}

// Each domain's answer, whatever its case.
const std::map<std::string, std::string> kBodies = {
    {"a.example", "good 203.0.113.1"},
    {"b.example", "nochg 203.0.113.2"},
    {"c.example", "badauth"},
    {"n.example", "nohost"},
    {"f.example", "911"},
    {"e.example", "good 203.0.113.5"},
};

class LedgerRun : public testing::Test {
  protected:
    void SetUp() override {
        endpoints_.update = provider_.hostPort();
        provider_.answer([this](const std::string& request) {
            std::string domain = test::hostnameOf(request);
            for (char& c : domain) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            if (domain == held()) {
                gate_.passWhenOpen();
            }
            const auto body = kBodies.find(domain);
            return test::httpReply(200, body == kBodies.end() ? "unknown" : body->second);
        });
    }
    void TearDown() override {
        gate_.open();
        EXPECT_TRUE(waitForRunsToEnd());
    }

    // A row of the account "<name>.example", user "user-<name>" unless given.
    void addRow(const std::string& domain, const std::string& user = "") {
        const std::string name = domain.substr(0, domain.find('.'));
        const int row = list_->insertRow(user.empty() ? "user-" + name : user);
        list_->setCell(row, AccountColumn::Password, "pass");
        list_->setCell(row, AccountColumn::Domain, domain);
    }
    // The user's commands, as the window runs them.
    void click() { startUpdateThread(list_, ledger_, endpoints_); }
    void deleteRow(int row) { deleteRowTellingLedger(*list_, *ledger_, row); }
    void clear() {
        list_->runAlone([this] {
            list_->deleteAllRows();
            ledger_->allRowsDeleted();
        });
    }

    bool waitForRunsToEnd() {
        return waitWithoutServing([] { return runningDetachedThreads() == 0; });
    }
    bool waitAtGate() {
        return waitWithoutServing([this] { return gate_.reached() >= 1; });
    }

    std::vector<Text> statuses() {
        std::vector<Text> texts;
        for (const auto& row : list_->rows()) {
            texts.push_back(row[AccountColumn::Status]);
        }
        return texts;
    }
    // The requests since the case began.
    std::map<std::string, int> requestsPerDomain() const {
        std::map<std::string, int> count;
        const std::vector<std::string> requests = provider_.requests();
        for (std::size_t i = firstRequest_; i < requests.size(); ++i) {
            ++count[test::hostnameOf(requests[i])];
        }
        return count;
    }
    // A case of a table: a window started anew, with no rows.
    void startCase() {
        ledger_ = std::make_shared<UpdateLedger>([this] { return now_.load(); });
        list_ = std::make_shared<test::LockedMemoryList>();
        firstRequest_ = provider_.requests().size();
    }
    void hold(const std::string& domain) {
        std::lock_guard lock(heldMutex_);
        held_ = domain;
    }
    std::string held() {
        std::lock_guard lock(heldMutex_);
        return held_;
    }

    std::atomic<std::int64_t> now_{5000};
    std::shared_ptr<UpdateLedger> ledger_ =
        std::make_shared<UpdateLedger>([this] { return now_.load(); });
    std::shared_ptr<test::LockedMemoryList> list_ = std::make_shared<test::LockedMemoryList>();
    test::Gate gate_;
    std::mutex heldMutex_;
    std::string held_;  // the domain whose request waits at the gate
    std::size_t firstRequest_ = 0;
    test::LoopbackHttpServer provider_;
    DdnsEndpoints endpoints_;
};

// A confirmation spares its account for 60 seconds, and says so in the row; at 60 it goes again.
TEST_F(LedgerRun, AConfirmedAccountIsSparedForAMinute) {
    const struct {
        int later;
        int requestsEach;  // in both runs together
        Text status;       // of each row after the second run
    } cases[] = {
        {0, 1, spared(0)}, {12, 1, spared(12)}, {59, 1, spared(59)}, {60, 2, ""}, {3600, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.later);
        startCase();
        addRow("a.example");
        addRow("b.example");
        click();
        ASSERT_TRUE(waitForRunsToEnd());
        now_ += c.later;
        click();
        ASSERT_TRUE(waitForRunsToEnd());
        EXPECT_EQ(requestsPerDomain(), (std::map<std::string, int>{{"a.example", c.requestsEach},
                                                                   {"b.example", c.requestsEach}}));
        const std::vector<Text> expected = c.status.empty() ? std::vector<Text>{kUpdated, kInSync}
                                                            : std::vector<Text>{c.status, c.status};
        EXPECT_EQ(statuses(), expected);
    }
}

// A refusal keeps its account from the provider, with the refusal's text, until its row is
// deleted and added again or the list is cleared; a fault is sent at the next click.
TEST_F(LedgerRun, ARefusedAccountWaitsUntilItsRowChanges) {
    addRow("a.example");
    addRow("c.example");
    addRow("n.example");
    addRow("f.example");
    click();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(statuses(), (std::vector<Text>{kUpdated, kBadauth, kNohost, kFault}));

    now_ += 3600;
    click();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestsPerDomain(),
              (std::map<std::string, int>{
                  {"a.example", 2}, {"c.example", 1}, {"n.example", 1}, {"f.example", 2}}));
    EXPECT_EQ(statuses(), (std::vector<Text>{kUpdated, kBadauth, kNohost, kFault}));

    // The user deletes the refused row and adds it again (corrected, as far as the ledger knows).
    deleteRow(1);
    addRow("c.example");
    now_ += 3600;
    click();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestsPerDomain(),
              (std::map<std::string, int>{
                  {"a.example", 3}, {"c.example", 2}, {"n.example", 1}, {"f.example", 3}}));
    EXPECT_EQ(statuses(), (std::vector<Text>{kUpdated, kNohost, kFault, kBadauth}));

    // Clearing forgets every refusal; the confirmation of "a" still counts.
    clear();
    addRow("n.example");
    addRow("a.example");
    click();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestsPerDomain(),
              (std::map<std::string, int>{
                  {"a.example", 3}, {"c.example", 2}, {"n.example", 2}, {"f.example", 3}}));
    EXPECT_EQ(statuses(), (std::vector<Text>{kNohost, spared(0)}));
}

// A row deleted while its own request is out comes back with its refusal forgotten.
TEST_F(LedgerRun, ARefusalThatArrivesAfterItsRowWentIsNotKept) {
    addRow("c.example");
    hold("c.example");
    click();
    ASSERT_TRUE(waitAtGate());
    EXPECT_EQ(statuses(), std::vector<Text>{kSending});
    deleteRow(0);
    addRow("c.example");
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(statuses(), std::vector<Text>{""});  // the answer went nowhere
    click();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestsPerDomain(), (std::map<std::string, int>{{"c.example", 2}}));
    EXPECT_EQ(statuses(), std::vector<Text>{kBadauth});
}

// One request at a time for an account, whether its rows are claimed by one click or two, and
// whatever the case of its domain; a row of another user name is another account.
TEST_F(LedgerRun, TwinRowsOfOneAccountSendOneRequest) {
    const struct {
        const char* name;
        bool twinAddedDuringTheRun;
    } cases[] = {{"one click", false}, {"a second click while the first is out", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        addRow("a.example");
        addRow("b.example");
        if (!c.twinAddedDuringTheRun) {
            addRow("A.Example", "user-a");
            addRow("A.EXAMPLE", "someone-else");
            click();
        } else {
            hold("a.example");  // the last case: the gate opens once
            click();
            ASSERT_TRUE(waitAtGate());
            addRow("A.Example", "user-a");
            addRow("A.EXAMPLE", "someone-else");
            click();  // claims the two new rows only
            EXPECT_EQ(statuses(), (std::vector<Text>{kSending, kWaiting, kWaiting, kWaiting}));
            gate_.open();
        }
        ASSERT_TRUE(waitForRunsToEnd());
        EXPECT_EQ(requestsPerDomain(), (std::map<std::string, int>{
                                           {"a.example", 1}, {"b.example", 1}, {"A.EXAMPLE", 1}}));
        EXPECT_EQ(statuses(), (std::vector<Text>{kUpdated, kInSync, spared(0), kUpdated}));
    }
}

// Rows deleted above a row whose request is out: its answer goes into the row that holds its
// account, and the rows below get their own accounts' texts.
TEST_F(LedgerRun, RowsDeletedAboveARunningRowLeaveEachTextInItsAccountsRow) {
    addRow("a.example");
    addRow("n.example");
    addRow("b.example");
    addRow("c.example");
    hold("b.example");
    click();
    ASSERT_TRUE(waitAtGate());
    EXPECT_EQ(statuses(), (std::vector<Text>{kUpdated, kNohost, kSending, kWaiting}));
    deleteRow(0);
    deleteRow(0);
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(statuses(), (std::vector<Text>{kInSync, kBadauth}));
}

// Clicks at a rate that the provider would punish: the ledger lets each account out once a
// minute at most. Clicks that wait for the runs to end show the minute's edge exactly.
TEST_F(LedgerRun, RapidClicksSendEachAccountOncePerMinute) {
    const struct {
        const char* name;
        int clicks;
        int secondsApartTimesTwo;  // half seconds between two clicks
        bool waitBetween;
        int requestsEach;
    } cases[] = {
        {"10 clicks in 5 s", 10, 1, false, 1},
        {"10 clicks in 5 s, each run ended", 10, 1, true, 1},
        {"10 clicks 30 s apart", 10, 60, true, 5},
        {"3 clicks 60 s apart", 3, 120, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        addRow("a.example");
        addRow("b.example");
        addRow("e.example");
        const std::int64_t start = now_;
        for (int i = 0; i < c.clicks; ++i) {
            now_ = start + i * c.secondsApartTimesTwo / 2;
            click();
            if (c.waitBetween) {
                ASSERT_TRUE(waitForRunsToEnd());
            }
        }
        ASSERT_TRUE(waitForRunsToEnd());
        now_ = start + 10000;
        EXPECT_EQ(requestsPerDomain(), (std::map<std::string, int>{{"a.example", c.requestsEach},
                                                                   {"b.example", c.requestsEach},
                                                                   {"e.example", c.requestsEach}}));
    }
}

}  // namespace
}  // namespace quorvel
