// The Win32 window system: the whole start-up and loop in this process, and the message boxes.
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "app/program.h"
#include "platform/message_box.h"
#include "ui/windows/main_window_fixture.h"
#include "ui/windows/win32_window_system.h"

namespace quorvel::test {
namespace {

// The whole start-up and loop in this process: the created event's box (the lookup fails) posts
// Esc to the window, which the loop then hands to the window's own handling.
TEST(Win32WindowSystemTest, StartProgramRunsTheLoopUntilEscClosesTheWindow) {
    TempDir dir;
    test::RefusedPort offline;
    writeFileBytes(dir.file(kAccountFileName), "用户甲|密码甲|a.example.org|10.0.0.1\r\n");
    Win32WindowSystem windows(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    int boxesSeen = 0;
    const MessageBoxHandler previous = installMessageBoxHandler([&](const MessageBoxRequest&) {
        ++boxesSeen;
        PostMessageA(ownMainWindow(), WM_KEYDOWN, VK_ESCAPE, test::kKeyRepeatOnce);
        return MessageAnswer::Ok;
    });
    // The safety net of a loop that never ends: a quit request of its own.
    bool safetyFired = false;
    static bool* fired = nullptr;
    fired = &safetyFired;
    const UINT_PTR safety = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) {
        *fired = true;
        PostQuitMessage(1);
    });
    const int exitCode = startProgram(windows);
    KillTimer(nullptr, safety);
    installMessageBoxHandler(previous);
    EXPECT_FALSE(safetyFired);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(boxesSeen, 1);
    EXPECT_FALSE(windows.mainWindowExists());
    EXPECT_EQ(readFileBytes(dir.file(kAccountFileName)),
              "用户甲|密码甲|a.example.org|10.0.0.1\r\n");
    runExitRoutines();
}

struct BoxCase {
    const char* name;
    MessageIcon icon;
    const char* title;       // as asked for
    const char* shownTitle;  // as shown
    LPCSTR systemIcon;
};

void PrintTo(const BoxCase& box, std::ostream* out) {
    *out << box.name;
}

class Win32MessageBoxTest : public testing::TestWithParam<BoxCase> {};

// The box as a user sees it, while the main window exists: found from another thread, which reads
// it and presses OK.
TEST_P(Win32MessageBoxTest, ShowsOneOkButtonAndTheIconWithoutOwnerAndDisablesTheWindow) {
    const BoxCase& expected = GetParam();
    TempDir dir;
    test::RefusedPort offline;
    MainWindow window(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    ASSERT_TRUE(window.create());
    window.showAsForeground();
    installWin32MessageBoxes();
    struct Seen {
        bool found = false;
        std::string text;
        bool ok = false;
        bool otherButtons = true;
        HWND owner = reinterpret_cast<HWND>(1);
        bool mainEnabled = true;
        HICON icon = nullptr;
    };
    auto seen = std::make_shared<Seen>();
    const DWORD uiThread = GetCurrentThreadId();
    const HWND main = window.handle();
    std::thread reader([=] {
        const HWND box =
            test::waitForThreadWindow(uiThread, test::kDialogWindowClass, expected.shownTitle);
        if (box == nullptr) {
            return;
        }
        seen->found = true;
        seen->owner = GetWindow(box, GW_OWNER);
        seen->mainEnabled = IsWindowEnabled(main);
        seen->ok = GetDlgItem(box, IDOK) != nullptr;
        seen->otherButtons = false;
        for (int id : {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
            seen->otherButtons = seen->otherButtons || GetDlgItem(box, id) != nullptr;
        }
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char name[16] = {};
            GetClassNameA(child, name, sizeof name);
            if (lstrcmpiA(name, "Static") != 0) {
                continue;
            }
            if ((styleOf(child) & SS_TYPEMASK) == SS_ICON) {
                seen->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
            } else if (windowText(child) == "第一行\r\n第二行") {
                seen->text = windowText(child);
            }
        }
        test::pressOk(box);
    });
    showMessageBox("第一行\r\n第二行", expected.title, expected.icon);
    reader.join();
    installMessageBoxHandler({});
    ASSERT_TRUE(seen->found);
    EXPECT_EQ(seen->text, "第一行\r\n第二行");
    EXPECT_TRUE(seen->ok);
    EXPECT_FALSE(seen->otherButtons);
    EXPECT_EQ(seen->owner, nullptr);
    EXPECT_FALSE(seen->mainEnabled) << "task-modal: the thread's windows are disabled";
    EXPECT_TRUE(IsWindowEnabled(main)) << "and enabled again afterwards";
    EXPECT_EQ(seen->icon, LoadIconA(nullptr, expected.systemIcon));
}

INSTANTIATE_TEST_SUITE_P(
    Icons, Win32MessageBoxTest,
    testing::Values(BoxCase{"Error", MessageIcon::Error, "请填写完整！", "请填写完整！", IDI_ERROR},
                    BoxCase{"InformationWithDefaultTitle", MessageIcon::Information, "", "信息：",
                            IDI_INFORMATION}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
