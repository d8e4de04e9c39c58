// The fixture of the Win32 main window's tests: a window created (not yet shown) on an account file
// in a folder of its own, offline, with its message boxes recorded; and the helpers that several
// of the tests' files use.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "app/public_ip.h"
#include "support/box_recorder.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "ui/windows/main_window.h"
#include "ui/windows/win32_test_support.h"

namespace quorvel::test {

inline LONG_PTR styleOf(HWND window) {
    return GetWindowLongPtrA(window, GWL_STYLE);
}

inline LONG_PTR extendedStyleOf(HWND window) {
    return GetWindowLongPtrA(window, GWL_EXSTYLE);
}

// Only these keys count as held down from now on, for GetKeyState on this thread.
inline void setKeysHeld(const std::vector<int>& keys) {
    BYTE state[kVirtualKeyCount] = {};
    for (int key : keys) {
        state[key] = kKeyStateDown;
    }
    SetKeyboardState(state);
}

// This thread's main window, shown or not; never the window of another test program that runs
// at the same time.
inline HWND ownMainWindow() {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, kMainWindowClass, nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            return window;
        }
    }
    return nullptr;
}

class MainWindowFixture : public testing::Test {
  protected:
    void SetUp() override {
        window_ = std::make_unique<MainWindow>(accountFile(), test::refusedEndpoints(offline_));
        ASSERT_TRUE(window_->create());
        main_ = window_->handle();
    }
    void TearDown() override {
        setKeysHeld({});
        publicIpText.clear();
    }

    Text accountFile() const { return dir_.file(kAccountFileName); }
    bool accountFileExists() const { return std::filesystem::exists(accountFile()); }

    HWND control(const char* name) const { return findControl(main_, name); }
    HWND list() const { return control("超级列表框1"); }

    void show() {
        window_->showAsForeground();
        ASSERT_TRUE(IsWindowVisible(main_));
    }

    void giveFocus(const char* name) {
        const HWND target = control(name);
        ASSERT_NE(target, nullptr) << name;
        SetFocus(target);
        ASSERT_EQ(GetFocus(), target) << name;
    }

    // The key goes to the control with the focus, as the keyboard sends it.
    void postKey(UINT message, WPARAM key) {
        const LPARAM altFlag = message == WM_SYSKEYDOWN ? kAltHeldFlag : 0;
        PostMessageA(GetFocus(), message, key, kKeyRepeatOnce | altFlag);
    }

    void addRows(const std::vector<Cells>& rows) { test::fillList(*window_->accountList(), rows); }

    bool serveUntilWindowGone() {
        return test::serveUntil([this] { return !IsWindow(main_); }, window_.get());
    }

    TempDir dir_;
    test::RefusedPort offline_;  // the created event's address lookup reaches no network
    test::BoxRecorder boxes_;
    std::unique_ptr<MainWindow> window_;
    HWND main_ = nullptr;
};

// The suite name that the main window's tests share across their files.
using MainWindowTest = MainWindowFixture;

}  // namespace quorvel::test
