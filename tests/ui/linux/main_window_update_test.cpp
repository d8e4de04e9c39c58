// "一键更新" clicked in the real window, offscreen, against the loopback provider: each answer's
// status text in its row, the in-progress texts while a request is held, the count of requests
// that rapid clicks send, and the agent that the window's updates carry.
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ddns/ddns_test_support.h"
#include "ddns/update_request.h"
#include "platform/threads.h"
#include "support/gate.h"
#include "support/hang_limit.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window.h"

namespace quorvel {
namespace {

using test::kLimitMs;

constexpr char kSending[] = "正在更新…";
constexpr char kWaiting[] = "等待更新…";
constexpr char kSpared[] = " 秒前已确认, 1 分钟内不再发送";

struct AnswerCase {
    std::string domain;
    Text status;
};

class MainWindowUpdateTest : public testing::Test {
  protected:
    void SetUp() override {
        elsewhere_.answerAlways(test::httpReply(200, "good 203.0.113.9"));
        provider_.answer([this](const std::string& request) {
            const std::string domain = test::hostnameOf(request);
            std::unique_lock lock(scriptMutex_);
            if (domain == heldDomain_) {
                lock.unlock();
                gate_.passWhenOpen();
                lock.lock();
            }
            const auto reply = replies_.find(domain);
            return reply == replies_.end() ? test::httpReply(200, "good 203.0.113.9")
                                           : reply->second;
        });
    }
    // The window, on the loopback provider with the time-outs given.
    void open(const HttpTimeouts& timeouts = {}) {
        DdnsEndpoints endpoints;
        endpoints.update = endpoints.ipEcho = endpoints.probe = provider_.hostPort();
        endpoints.timeouts = timeouts;
        window_ = std::make_unique<MainWindow>(dir_.file("peizhi.ini"), endpoints);
        window_->showCentred();
    }
    void TearDown() override {
        gate_.open();
        EXPECT_TRUE(waitForRunsToEnd());
        window_.reset();
    }

    void addRow(const std::string& domain) {
        AccountList& list = *window_->accountList();
        const int row = list.insertRow("user");
        list.setCell(row, AccountColumn::Password, "pass");
        list.setCell(row, AccountColumn::Domain, domain);
    }
    void clickUpdate() {
        QTest::mouseClick(window_->findChild<QPushButton*>(QString::fromUtf16(u"按钮2")),
                          Qt::LeftButton);
    }
    bool waitForRunsToEnd() {
        return QTest::qWaitFor([] { return runningDetachedThreads() == 0; }, kLimitMs);
    }
    std::vector<Text> statuses() {
        std::vector<Text> texts;
        AccountList& list = *window_->accountList();
        for (int row = 0; row < list.rowCount(); ++row) {
            texts.push_back(list.getCell(row, AccountColumn::Status));
        }
        return texts;
    }
    std::map<std::string, int> requestsPerDomain() const {
        std::map<std::string, int> count;
        for (const std::string& request : provider_.requests()) {
            ++count[test::hostnameOf(request)];
        }
        return count;
    }

    test::TempDir dir_;
    test::Gate gate_;
    // The provider's script: the domain whose request waits at the gate, and each domain's reply
    // (any other domain is answered "good").
    void script(std::map<std::string, test::Reply> replies, const std::string& heldDomain) {
        std::lock_guard lock(scriptMutex_);
        replies_ = std::move(replies);
        heldDomain_ = heldDomain;
    }
    std::mutex scriptMutex_;
    std::string heldDomain_;
    std::map<std::string, test::Reply> replies_;
    test::LoopbackHttpServer elsewhere_;
    test::LoopbackHttpServer provider_;
    std::unique_ptr<MainWindow> window_;
};

// Only a genuine good or nochg shows a success, only badauth the password text; every other
// outcome says what happened.
TEST_F(MainWindowUpdateTest, EachAnswerShowsItsOwnStatusText) {
    const Text retry = ", 30 分钟后再试";
    const Text portal = "不是服务商的回答 (可能需要登录网络)";
    script(
        {
            {"good.example", test::httpReply(200, "good 203.0.113.9")},
            {"nochg.example", test::httpReply(200, "nochg 203.0.113.9")},
            {"badauth.example", test::httpReply(401, "badauth")},
            {"nohost.example", test::httpReply(200, "nohost")},
            {"abuse.example", test::httpReply(200, "abuse")},
            {"fault.example", test::httpReply(200, "911")},
            {"error.example", test::httpReply(500, "<html>Internal Server Error</html>")},
            {"portal.example",
             test::httpReply(200, "<html>Welcome! Have a good stay. Please log in.</html>")},
            {"redirect.example",
             test::httpReply(302, "", true, "Location: http://" + elsewhere_.hostPort() + "/\r\n")},
            {"silent.example", test::silence()},
        },
        "");
    const AnswerCase cases[] = {
        {"good.example", "更新成功!"},
        {"nochg.example", "域名IP和你外网IP已同步!"},
        {"badauth.example", "用户名或密码出错,请检查!"},
        {"nohost.example", "域名不存在或不属于该用户 (nohost)"},
        {"abuse.example", "域名因更新过于频繁被封禁 (abuse)"},
        {"fault.example", "服务商故障 (911)" + retry},
        {"error.example", "服务商出错 (HTTP 500)" + retry},
        {"portal.example", portal},
        {"redirect.example", portal},
        {"silent.example", "服务商未及时回答"},
    };
    // Short limits only shorten the wait for the silent provider; they decide no verdict.
    open(HttpTimeouts{5, 1});
    std::vector<Text> expected;
    for (const AnswerCase& c : cases) {
        addRow(c.domain);
        expected.push_back(c.status);
    }
    clickUpdate();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(statuses(), expected);
    EXPECT_EQ(provider_.requests().size(), std::size(cases));
}

// While a request is held its row says so and the rows after it wait; nine more clicks meanwhile,
// and one after the run, send nothing: one request per account, and a confirmed row says when it
// was confirmed. Every update names the program.
TEST_F(MainWindowUpdateTest, RapidClicksSendOneRequestPerAccount) {
    script({}, "b.example");
    open();
    addRow("a.example");
    addRow("b.example");
    addRow("c.example");
    clickUpdate();
    ASSERT_TRUE(QTest::qWaitFor([this] { return gate_.reached() >= 1; }, kLimitMs));
    EXPECT_EQ(statuses(), (std::vector<Text>{"更新成功!", kSending, kWaiting}));
    // Row 0 is free again: the clicks claim it, and it is spared, confirmed a moment ago. The
    // other two rows stay the first run's.
    for (int click = 0; click < 9; ++click) {
        clickUpdate();
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return statuses()[0].ends_with(kSpared); }, kLimitMs))
        << statuses()[0];
    EXPECT_EQ(statuses()[1], kSending);
    EXPECT_EQ(statuses()[2], kWaiting);
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(statuses()[1], "更新成功!");
    EXPECT_EQ(statuses()[2], "更新成功!");
    clickUpdate();
    ASSERT_TRUE(waitForRunsToEnd());
    for (const Text& status : statuses()) {
        EXPECT_TRUE(status.ends_with(kSpared)) << status;
    }
    EXPECT_EQ(requestsPerDomain(),
              (std::map<std::string, int>{{"a.example", 1}, {"b.example", 1}, {"c.example", 1}}));
    for (const std::string& request : provider_.requests()) {
        EXPECT_EQ(test::headerValue(request, "User-Agent"), programUserAgent());
    }
}

}  // namespace
}  // namespace quorvel
