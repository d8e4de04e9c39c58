// The batch update run over the real Win32 list view of the main window, whose every call the UI
// thread serves: the list behind the shared cases of tests/ddns/, 按钮2 starting a run, and the
// window destroyed in the middle of one.
#include "ddns/update_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "ddns/update_run_fixture.h"
#include "platform/threads.h"
#include "support/temp_dir.h"
#include "ui/windows/main_window.h"
#include "ui/windows/win32_test_support.h"

namespace quorvel {
namespace test {
namespace {

// The real main window, shown, with the provider as all its endpoints.
class Win32BatchRunFront final : public BatchRunFront {
  public:
    explicit Win32BatchRunFront(const DdnsEndpoints& endpoints)
        : window_(std::make_unique<MainWindow>(dir_.file(kAccountFileName), endpoints)) {}

    bool open() {
        if (!window_->create()) {
            return false;
        }
        window_->showAsForeground();
        list_ = window_->accountList();
        view_ = window_->control(ControlId::AccountList);
        return true;
    }

    std::shared_ptr<AccountList> list() override { return list_; }
    void addRow(const Cells& cells) override { fillList(*list_, {cells}); }
    std::vector<Cells> rows() override { return listRows(view_); }
    bool serveUntil(const std::function<bool()>& condition) override {
        return test::serveUntil(condition, window_.get());
    }
    bool keepModalBoxOpenUntil(const std::function<bool()>& condition) override {
        constexpr char kTitle[] = "请填写完整！";
        const DWORD uiThread = GetCurrentThreadId();
        std::thread closer([uiThread, kTitle, &condition] {
            const HWND box = waitForThreadWindow(uiThread, kDialogWindowClass, kTitle);
            if (box != nullptr && waitWithoutMessages(condition)) {
                pressOk(box);
            }
        });
        const UINT_PTR safety = SetTimer(nullptr, 0, 120000, closeThisThreadsBoxes);
        const int result = MessageBoxA(nullptr, "用户名密码或域名未填写！", kTitle,
                                       MB_OK | MB_TASKMODAL | MB_ICONERROR);
        KillTimer(nullptr, safety);
        closer.join();
        // Only the closer presses OK, and only once the condition holds; the safety net cancels.
        return result == IDOK;
    }

    MainWindow* window() { return window_.get(); }
    HWND view() const { return view_; }
    const TempDir& dir() const { return dir_; }
    void destroyWindow() { window_.reset(); }

  private:
    TempDir dir_;
    std::unique_ptr<MainWindow> window_;
    std::shared_ptr<AccountList> list_;
    HWND view_ = nullptr;
};

Win32BatchRunFront& win32(BatchRunFront& front) {
    return static_cast<Win32BatchRunFront&>(front);
}

TEST_F(BatchRun, ClickOnTheUpdateButtonRunsTheBatch) {
    addRows({"a", "b", "c"});
    SendMessageA(win32(*front_).window()->control(ControlId::UpdateButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(front_->serveUntil([this] {
        return provider_.requests().size() == 3 && statuses().back().second == kBadauth;
    }));
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(),
              (std::vector<std::string>{"a.example", "b.example", "c.example"}));
    EXPECT_EQ(statuses(),
              (Statuses{{"a.example", kUpdated}, {"b.example", kInSync}, {"c.example", kBadauth}}));
}

void clickUpdate(BatchRunFront& front) {
    SendMessageA(win32(front).window()->control(ControlId::UpdateButton), BM_CLICK, 0, 0);
}

// Through the window's own button: only a genuine good or nochg shows a success, only badauth the
// password text; every other outcome says what happened.
TEST_F(BatchRun, EachAnswerShowsItsOwnStatusTextInTheWindow) {
    LoopbackHttpServer elsewhere;
    elsewhere.answerAlways(httpReply(200, "good 203.0.113.9"));
    const std::map<std::string, Reply> replies = {
        {"good.example", httpReply(200, "good 203.0.113.9")},
        {"nochg.example", httpReply(200, "nochg 203.0.113.9")},
        {"badauth.example", httpReply(401, "badauth")},
        {"nohost.example", httpReply(200, "nohost")},
        {"abuse.example", httpReply(200, "abuse")},
        {"fault.example", httpReply(200, "911")},
        {"error.example", httpReply(500, "<html>Internal Server Error</html>")},
        {"portal.example",
         httpReply(200, "<html>Welcome! Have a good stay. Please log in.</html>")},
        {"redirect.example",
         httpReply(302, "", true, "Location: http://" + elsewhere.hostPort() + "/\r\n")},
        {"silent.example", silence()},
    };
    provider_.answer([replies](const std::string& request) {
        const auto reply = replies.find(hostnameOf(request));
        return reply == replies.end() ? httpReply(200, "good 203.0.113.9") : reply->second;
    });
    const Text retry = ", 30 分钟后再试";
    const Text portal = "不是服务商的回答 (可能需要登录网络)";
    const Statuses expected = {
        {"good.example", kUpdated},
        {"nochg.example", kInSync},
        {"badauth.example", kBadauth},
        {"nohost.example", "域名不存在或不属于该用户 (nohost)"},
        {"abuse.example", "域名因更新过于频繁被封禁 (abuse)"},
        {"fault.example", "服务商故障 (911)" + retry},
        {"error.example", "服务商出错 (HTTP 500)" + retry},
        {"portal.example", portal},
        {"redirect.example", portal},
        {"silent.example", "服务商未及时回答"},
    };
    // A window of its own, whose short limits only shorten the wait for the silent provider.
    DdnsEndpoints quick = endpoints_;
    quick.timeouts = HttpTimeouts{5, 1};
    const std::unique_ptr<BatchRunFront> front = openBatchRunFront(quick);
    ASSERT_NE(front, nullptr);
    for (const auto& [domain, status] : expected) {
        front->addRow({"user", "pass", domain, "", ""});
    }
    clickUpdate(*front);
    ASSERT_TRUE(front->serveUntil([] { return runningDetachedThreads() == 0; }));
    Statuses shown;
    for (const Cells& cells : front->rows()) {
        shown.emplace_back(cells[Domain], cells[Status]);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(provider_.requests().size(), expected.size());
}

// While a request is held its row says so and the rows after it wait; nine more clicks meanwhile,
// and one after the run, send nothing: one request per account. Every update names the program.
TEST_F(BatchRun, RapidClicksOnTheButtonSendOneRequestPerAccount) {
    addRows({"a", "b", "c"});
    answerHolding("b.example");
    clickUpdate(*front_);
    ASSERT_TRUE(waitAtGate());
    const Statuses meanwhile = {
        {"a.example", kUpdated}, {"b.example", kSending}, {"c.example", kWaiting}};
    EXPECT_EQ(statuses(), meanwhile);
    // Row 0 is free again: the clicks claim it, and it is spared, confirmed a moment ago. The
    // other two rows stay the first run's.
    for (int click = 0; click < 9; ++click) {
        clickUpdate(*front_);
    }
    ASSERT_TRUE(front_->serveUntil(
        [this] { return statuses()[0].second.ends_with(" 秒前已确认, 1 分钟内不再发送"); }));
    EXPECT_EQ(statuses()[1], meanwhile[1]);
    EXPECT_EQ(statuses()[2], meanwhile[2]);
    gate_.open();
    ASSERT_TRUE(waitForRunsToEnd());
    clickUpdate(*front_);
    ASSERT_TRUE(waitForRunsToEnd());
    EXPECT_EQ(requestedDomains(),
              (std::vector<std::string>{"a.example", "b.example", "c.example"}));
    const Statuses after = statuses();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(after[0].second.ends_with(" 秒前已确认, 1 分钟内不再发送")) << after[0].second;
    EXPECT_TRUE(after[1].second.ends_with(" 秒前已确认, 1 分钟内不再发送")) << after[1].second;
    EXPECT_EQ(after[2].second, kBadauth);  // refused: kept back with its reason
    for (const std::string& request : provider_.requests()) {
        EXPECT_EQ(headerValue(request, "User-Agent"), programUserAgent());
    }
}

// The window goes while row 0's request is out: the file keeps the rows as they stood, and the
// worker writes nothing, reads nothing of the list and sends nothing any more, and ends.
TEST_F(BatchRun, AWindowDestroyedMidRunIsNotTouchedAfterwards) {
    addRows({"a", "b", "c"});
    answerHolding("a.example");
    startRun();
    ASSERT_TRUE(waitAtGate());
    const HWND view = win32(*front_).view();
    win32(*front_).destroyWindow();
    ASSERT_FALSE(IsWindow(view));
    gate_.open();
    // Nothing serves the worker now: it must end by itself.
    ASSERT_TRUE(waitWithoutMessages([] { return runningDetachedThreads() == 0; }));
    EXPECT_EQ(readFileBytes(win32(*front_).dir().file(kAccountFileName)),
              "user-a|pass-a|a.example|\r\nuser-b|pass-b|b.example|192.0.2.2\r\n"
              "user-c|pass-c|c.example|\r\n");
    EXPECT_EQ(requestedDomains(), std::vector<std::string>{"a.example"});
    EXPECT_EQ(front_->list()->rowCount(), 0);
}

}  // namespace

std::unique_ptr<BatchRunFront> openBatchRunFront(const DdnsEndpoints& endpoints) {
    auto front = std::make_unique<Win32BatchRunFront>(endpoints);
    return front->open() ? std::move(front) : nullptr;
}

}  // namespace test
}  // namespace quorvel
