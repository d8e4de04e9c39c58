// The Win32 main window's created event and its showing: the file is loaded and the address looked
// up before the window is first shown.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "ui/windows/main_window_fixture.h"
#include "ui/windows/win32_window_system.h"

namespace quorvel::test {
namespace {

// What the program's message box handler saw when the created event's lookup asked for its box.
struct SeenAtBox {
    bool asked = false;
    bool windowVisible = true;
    int rows = -1;
    Text text;
};

TEST(MainWindowStartTest, CreatedEventLoadsTheFileAndLooksUpBeforeTheWindowIsShown) {
    TempDir dir;
    test::RefusedPort offline;
    writeFileBytes(dir.file(kAccountFileName),
                   "用户甲|密码甲|a.example.org|10.0.0.1\r\n"
                   "user2|p|乙.example.org\r\n");
    Win32WindowSystem windows(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    SeenAtBox seen;
    const MessageBoxHandler previous =
        installMessageBoxHandler([&](const MessageBoxRequest& request) {
            const HWND main = ownMainWindow();
            seen.asked = true;
            seen.windowVisible = main != nullptr && IsWindowVisible(main);
            seen.rows = windows.mainWindow()->accountList()->rowCount();
            seen.text = request.text;
            return MessageAnswer::Ok;
        });
    ASSERT_TRUE(windows.createMainWindow());
    installMessageBoxHandler(previous);
    // The refused endpoints make the lookup fail: its box came while the window was invisible
    // and the file already loaded.
    ASSERT_TRUE(seen.asked);
    EXPECT_EQ(seen.text, "未与互联网连接！");
    EXPECT_FALSE(seen.windowVisible);
    EXPECT_EQ(seen.rows, 2);
    // Then shown, normal, in front, with the focus in the first entry box.
    MainWindow& window = *windows.mainWindow();
    EXPECT_TRUE(windows.mainWindowExists());
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    EXPECT_FALSE(IsIconic(window.handle()));
    EXPECT_EQ(GetForegroundWindow(), window.handle());
    EXPECT_EQ(GetFocus(), window.control(ControlId::UserNameBox));
    AccountList& list = *window.accountList();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(test::listRows(window.control(ControlId::AccountList)),
              (std::vector<Cells>{{"用户甲", "密码甲", "a.example.org", "10.0.0.1", ""},
                                  {"user2", "p", "乙.example.org", "", ""}}));
}

// A window that the created event's box outlived (the session ended meanwhile) is not shown, and
// no loop is run for it.
TEST(MainWindowStartTest, WindowClosedDuringTheCreatedEventIsNotShown) {
    TempDir dir;
    test::RefusedPort offline;
    // LF alone: the save on the way out ends the line with CR LF.
    writeFileBytes(dir.file(kAccountFileName), "u|p|d|\n");
    Win32WindowSystem windows(dir.file(kAccountFileName), test::refusedEndpoints(offline));
    const MessageBoxHandler previous = installMessageBoxHandler([](const MessageBoxRequest&) {
        SendMessageA(ownMainWindow(), WM_ENDSESSION, TRUE, 0);
        return MessageAnswer::Ok;
    });
    ASSERT_TRUE(windows.createMainWindow());
    installMessageBoxHandler(previous);
    EXPECT_FALSE(windows.mainWindowExists());
    EXPECT_EQ(ownMainWindow(), nullptr);
    EXPECT_EQ(readFileBytes(dir.file(kAccountFileName)), "u|p|d|\r\n") << "saved on the way out";
    windows.runMessageLoop();  // returns at once: there is nothing to wait for
    MSG quit;
    EXPECT_FALSE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace quorvel::test
