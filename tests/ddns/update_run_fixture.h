// The batch update run's test fixture, the same on every front end: the loopback test provider
// with a gate that holds one account's request, rows of the front end's real list, the window's
// ledger on a clock of the test's, and what the runs left in the rows. Each front end supplies its
// list behind BatchRunFront (openBatchRunFront).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/account_list.h"
#include "accounts/account_row.h"
#include "ddns/ddns_test_support.h"
#include "ddns/endpoints.h"
#include "ddns/status_text.h"
#include "ddns/update_ledger.h"
#include "ddns/update_request.h"
#include "ddns/update_run.h"
#include "platform/threads.h"
#include "support/cells.h"
#include "support/gate.h"
#include "support/loopback_http_server.h"

namespace quorvel::test {

using Statuses = std::vector<std::pair<Text, Text>>;  // domain and status of each row, in order

// Each account's provider answer; "" is a request with an empty domain, which is never sent.
inline const std::map<std::string, std::string> kBodies = {
    {"a.example", "good 203.0.113.1"},
    {"b.example", "nochg 203.0.113.2"},
    {"c.example", "badauth"},
    {"d.example", "good 203.0.113.4"},
    {"", "nochg"},
};
constexpr char kUpdated[] = "更新成功!";
constexpr char kInSync[] = "域名IP和你外网IP已同步!";
constexpr char kBadauth[] = "用户名或密码出错,请检查!";
constexpr char kSending[] = "正在更新…";
constexpr char kWaiting[] = "等待更新…";

// A front end's real list, as a batch run meets it, and its UI thread.
class BatchRunFront {
  public:
    virtual ~BatchRunFront() = default;

    // The list that the window hands to a run.
    virtual std::shared_ptr<AccountList> list() = 0;
    // Put straight into the control, and read straight from it.
    virtual void addRow(const Cells& cells) = 0;
    virtual std::vector<Cells> rows() = 0;
    // Serves the UI thread's events until the condition holds; false if the limit passed first.
    virtual bool serveUntil(const std::function<bool()>& condition) = 0;
    // Opens a modal message box on this thread and closes it once the condition holds, checked
    // while the box is open; false if the limit passed first.
    virtual bool keepModalBoxOpenUntil(const std::function<bool()>& condition) = 0;
};

// Defined by each front end's test.
std::unique_ptr<BatchRunFront> openBatchRunFront(const DdnsEndpoints& endpoints);

class BatchRun : public testing::Test {
  protected:
    void SetUp() override {
        endpoints_.update = endpoints_.ipEcho = endpoints_.probe = provider_.hostPort();
        front_ = openBatchRunFront(endpoints_);
        ASSERT_NE(front_, nullptr);
        answerHolding("");
    }

    void TearDown() override {
        gate_.open();
        EXPECT_TRUE(waitForRunsToEnd());
    }

    // Answers each account with its body; the request for `heldDomain` waits at the gate.
    void answerHolding(const std::string& heldDomain) {
        provider_.answer([this, heldDomain](const std::string& request) {
            const std::string domain = hostnameOf(request);
            if (domain == heldDomain) {
                gate_.passWhenOpen();
            }
            const auto body = kBodies.find(domain);
            return httpReply(200, body == kBodies.end() ? "unknown" : body->second);
        });
    }

    // Rows "x.example" with user "user-x", password "pass-x", IP "192.0.2.2" for b only, and
    // status "old-x".
    void addRows(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            front_->addRow({"user-" + name, "pass-" + name, name + ".example",
                            name == "b" ? "192.0.2.2" : "", "old-" + name});
        }
    }

    Statuses statuses() {
        Statuses rows;
        for (const Cells& cells : front_->rows()) {
            rows.emplace_back(cells[Domain], cells[Status]);
        }
        return rows;
    }

    std::vector<std::string> requestedDomains() const {
        std::vector<std::string> domains;
        for (const std::string& request : provider_.requests()) {
            domains.push_back(hostnameOf(request));
        }
        return domains;
    }

    // An update request exactly as the provider must receive it; `basic` is the account's user
    // name and password in Basic form.
    std::string updateRequest(const std::string& basic, const std::string& domain,
                              const std::string& ip = "") const {
        return "GET /dyndns/update?system=dyndns&hostname=" + domain + "&myip=" + ip +
               "&wildcard=OFF HTTP/1.0\r\nHost: " + provider_.hostPort() +
               "\r\nAuthorization: Basic " + basic + "\r\nUser-Agent: " + programUserAgent() +
               "\r\nAccept: */*\r\n\r\n";
    }

    // A click on "一键更新", on the UI thread.
    void startRun() { startUpdateThread(front_->list(), ledger_, endpoints_); }
    // The user's commands, on the UI thread.
    void deleteRow(int row) { deleteRowTellingLedger(*front_->list(), *ledger_, row); }
    void clearRows() {
        front_->list()->runAlone([this] {
            front_->list()->deleteAllRows();
            ledger_->allRowsDeleted();
        });
    }
    bool waitForRunsToEnd() {
        return front_->serveUntil([] { return runningDetachedThreads() == 0; });
    }
    bool waitAtGate() {
        return front_->serveUntil([this] { return gate_.reached() >= 1; });
    }

    std::atomic<std::int64_t> now_{1000};  // the ledger's clock, in seconds
    std::shared_ptr<UpdateLedger> ledger_ =
        std::make_shared<UpdateLedger>([this] { return now_.load(); });
    Gate gate_;
    LoopbackHttpServer provider_;
    DdnsEndpoints endpoints_;
    std::unique_ptr<BatchRunFront> front_;
};

}  // namespace quorvel::test
