// The batch update run over the real Win32 list view of the main window, whose every call the UI
// thread serves: the list behind the shared cases of tests/ddns/, 按钮2 starting a run, and the
// window destroyed in the middle of one.
#include "ddns/update_run.h"

#include <gtest/gtest.h>

#include <functional>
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
