// What the Windows process tests share: a copy of quorvel.exe in a folder of its own, the program
// started as a process and driven through its windows from this one, and the bounds of their
// waits.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/windows/wide_paths.h"
#include "platform/windows/wide_text.h"
#include "support/loopback_http_server.h"
#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "support/windows/internet_through_proxy.h"
#include "support/windows/process_start.h"
#include "ui/window_layout.h"
#include "ui/windows/main_window.h"
#include "ui/windows/win32_test_support.h"

namespace quorvel::test {

// Bounds for things that take well under a second; they only turn a hang into a failure.
constexpr DWORD kWaitBoundMs = 30000;

// The exit code of a program that the test had to kill: none of the program's own.
constexpr UINT kKilledExitCode = 99;

// Windows' code pages: Simplified Chinese (GBK), and the US one of the original PC.
constexpr UINT kGbkCodePage = 936;
constexpr UINT kUsCodePage = 437;

// A GBK character whose second byte is 0x5C, the byte of the backslash: the program must not take
// it for a separator when it finds its own folder.
constexpr char kTrailBackslash[] = "\x95\x5C";

// What the crafted file holds, and what the program must write back when closed untouched: lines
// of fewer than three fields are no accounts but are written back in their place, empty lines go,
// the fields after the IP come back after it, a GBK character whose second byte is "|" stays whole.
inline const std::string kCraftedFile =
    "user|pass|home.example.net|203.0.113.7\r\n"
    "用户|密码|测试.example.net|\r\n"
    "a\x81|b|c\x95|d|dom|\r\n"
    "only|two\r\n"
    "\r\n"
    "five|fields|here|x|y\r\n"
    "last|line|without|end";
inline const std::string kSavedFile =
    "user|pass|home.example.net|203.0.113.7\r\n"
    "用户|密码|测试.example.net|\r\n"
    "a\x81|b|c\x95|d|dom|\r\n"
    "only|two\r\n"
    "five|fields|here|x|y\r\n"
    "last|line|without|end\r\n";
constexpr int kCraftedRows = 5;

// Waits, the program's windows being another process's, without serving messages of this one.
inline bool waitFor(const std::function<bool()>& condition) {
    return waitWithoutMessages(condition, std::chrono::milliseconds(kWaitBoundMs));
}

// The Windows form of a host path, for a file that the build names by its Linux path.
// Wine: the host's root is drive Z:.
inline std::string windowsPathOf(std::string path) {
    if (!path.empty() && path[0] == '/') {
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        path = "Z:" + path;
    }
    return path;
}

// A copy of quorvel.exe in a folder of its own, by default one whose name holds a GBK character
// ending in 0x5C.
class Installation {
  public:
    Installation() : Installation(std::string("账户") + kTrailBackslash) {}
    // The folder's name in GB18030: any character, Hangul and emoji included.
    explicit Installation(const std::string& folderName) {
        folder_ = dir_.path() + "\\" + folderName;
        ::CreateDirectoryW(wideFromText(folder_).c_str(), nullptr);
        ::CopyFileW(wideFromText(windowsPathOf(QUORVEL_EXECUTABLE)).c_str(),
                    wideFromText(program()).c_str(), FALSE);
    }
    const std::string& folder() const { return folder_; }
    std::string program() const { return folder_ + "\\quorvel.exe"; }
    std::string accountFile() const { return folder_ + "\\peizhi.ini"; }
    bool hasAccountFile() const { return pathIsThere(accountFile()); }

  private:
    TempDir dir_;
    std::string folder_;
};

// The started program, killed at the end of the test if it is still running.
class Program {
  public:
    // Starts the program with the HTTP proxy set to the host and port and the arguments after its
    // name; its standard error goes into the file when one is named. Explorer hands a program no
    // standard streams at all; Wine otherwise hands on this process's own.
    Program(const Installation& installation, const std::string& proxy,
            const std::string& errorFile = {}, const std::string& arguments = {},
            bool asExplorerStartsIt = false) {
        std::string environment = environmentWithProxy(proxy);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        HANDLE error = INVALID_HANDLE_VALUE;
        if (!errorFile.empty()) {
            SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
            error = ::CreateFileA(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdError = error;
        } else if (asExplorerStartsIt) {
            startup.dwFlags = STARTF_USESTDHANDLES;  // and every handle null
        }
        const std::string line =
            "\"" + installation.program() + "\"" + (arguments.empty() ? "" : " " + arguments);
        started_ = startProcess(installation.program(), line, !errorFile.empty(), 0,
                                environment.data(), startup, process_, whyNotStarted_);
        if (error != INVALID_HANDLE_VALUE) {
            ::CloseHandle(error);  // the program holds its own copy
        }
    }
    ~Program() {
        if (started_ && running()) {
            ::TerminateProcess(process_.hProcess, kKilledExitCode);
            ::WaitForSingleObject(process_.hProcess, kWaitBoundMs);
        }
        if (started_) {
            ::CloseHandle(process_.hThread);
            ::CloseHandle(process_.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }
    const std::string& whyNotStarted() const { return whyNotStarted_; }
    bool running() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

    // The program's exit code once it has ended by itself within the bound.
    std::optional<DWORD> exitCode(DWORD boundMs = kWaitBoundMs) const {
        if (::WaitForSingleObject(process_.hProcess, boundMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    // The program's top-level window of the class, or null; only a visible one when asked.
    // Wine: the window of a menu that has closed may stay a while, hidden, beside a new one.
    HWND topLevel(const std::string& windowClass, bool visible = false) const {
        struct Search {
            DWORD processId;
            std::string windowClass;
            bool visible;
            HWND found;
        } search{process_.dwProcessId, windowClass, visible, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(window, &owner);
                if (owner == s->processId && className(window) == s->windowClass &&
                    (!s->visible || ::IsWindowVisible(window))) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    HWND mainWindow() const { return topLevel(kMainWindowClass); }
    HWND popupMenu() const { return topLevel(kMenuWindowClass, true); }
    DWORD threadId() const { return process_.dwThreadId; }
    void kill() const {
        ::TerminateProcess(process_.hProcess, kKilledExitCode);
        ::WaitForSingleObject(process_.hProcess, kWaitBoundMs);
    }

    // The window that has the focus in the program's UI thread, where its keys go.
    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        ::GetGUIThreadInfo(process_.dwThreadId, &info);
        return info.hwndFocus;
    }

    // Waits until a popup menu of the program is shown, and returns it.
    HWND shownPopupMenu() const {
        HWND menu = nullptr;
        waitFor([&] {
            menu = popupMenu();
            return menu != nullptr && ::IsWindowVisible(menu);
        });
        return menu != nullptr && ::IsWindowVisible(menu) ? menu : nullptr;
    }

    // The centre of a row's first cell in the list's client coordinates, asked in the program's
    // own memory as the list view needs it.
    POINT rowCentre(HWND list, int row) const {
        void* remote =
            ::VirtualAllocEx(process_.hProcess, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
        RECT cell{};
        cell.left = LVIR_LABEL;
        ::WriteProcessMemory(process_.hProcess, remote, &cell, sizeof cell, nullptr);
        ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(remote));
        ::ReadProcessMemory(process_.hProcess, remote, &cell, sizeof cell, nullptr);
        ::VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        return {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }

    // One cell as the list shows it, in UTF-16.
    std::wstring shownCell(HWND list, int row, int column) const {
        constexpr SIZE_T kTextUnits = 1024;
        void* remote = ::VirtualAllocEx(process_.hProcess, nullptr,
                                        sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t), MEM_COMMIT,
                                        PAGE_READWRITE);
        auto* remoteText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = remoteText;
        item.cchTextMax = kTextUnits;
        ::WriteProcessMemory(process_.hProcess, remote, &item, sizeof item, nullptr);
        const LRESULT length = ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                              reinterpret_cast<LPARAM>(remote));
        std::wstring text(kTextUnits, L'\0');
        ::ReadProcessMemory(process_.hProcess, remoteText, text.data(),
                            kTextUnits * sizeof(wchar_t), nullptr);
        ::VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        text.resize(static_cast<std::size_t>(length));
        return text;
    }
    HWND messageBox() const { return topLevel(kDialogWindowClass); }

    // Waits until a message box is shown, and returns it. A box gets its title and text while it
    // is set up, before it is shown.
    HWND shownMessageBox() const {
        HWND box = nullptr;
        waitFor([&] {
            box = messageBox();
            return box != nullptr && ::IsWindowVisible(box);
        });
        return box != nullptr && ::IsWindowVisible(box) ? box : nullptr;
    }

    // Waits until the main window is shown, and returns it.
    HWND shownMainWindow() const {
        HWND window = nullptr;
        waitFor([&] {
            window = mainWindow();
            return window != nullptr && ::IsWindowVisible(window);
        });
        return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
    }

    // The text of one cell of the program's list, read in the program's own memory as the list
    // view needs it.
    std::string cell(HWND list, int row, int column) const {
        constexpr SIZE_T kTextSize = 4096;
        void* remote = ::VirtualAllocEx(process_.hProcess, nullptr, sizeof(LVITEMA) + kTextSize,
                                        MEM_COMMIT, PAGE_READWRITE);
        if (remote == nullptr) {
            return "<no memory>";
        }
        char* remoteText = static_cast<char*>(remote) + sizeof(LVITEMA);
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = remoteText;
        item.cchTextMax = kTextSize;
        ::WriteProcessMemory(process_.hProcess, remote, &item, sizeof item, nullptr);
        const LRESULT length = ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                              reinterpret_cast<LPARAM>(remote));
        std::string text(kTextSize, '\0');
        ::ReadProcessMemory(process_.hProcess, remoteText, text.data(), kTextSize, nullptr);
        ::VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

  private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    std::string whyNotStarted_;
};

inline int rowCount(HWND list) {
    return static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

// The lParam of WM_KEYDOWN and WM_KEYUP for Esc: a repeat count of 1 and Esc's scan code (1) in
// bits 16-23; a release also sets the key's previous state (bit 30) and the transition (bit 31).
constexpr LPARAM kEscScanCode = LPARAM{0x01} << 16;
constexpr LPARAM kEscPressed = 1 | kEscScanCode;
constexpr LPARAM kEscReleased = kEscPressed | LPARAM{1} << 30 | LPARAM{1} << 31;

inline void pressEsc(HWND target) {
    ::PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, kEscPressed);
    ::PostMessageA(target, WM_KEYUP, VK_ESCAPE, kEscReleased);
}

inline void typeInto(HWND main, const char* box, const std::string& text) {
    ::SendMessageA(findControl(main, box), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

inline void click(HWND main, const char* button) {
    ::PostMessageA(findControl(main, button), BM_CLICK, 0, 0);
}

// Types an account without an IP into the boxes and presses "添加".
inline void addAccount(HWND main, const std::string& userName, const std::string& password,
                       const std::string& domain) {
    typeInto(main, "编辑框_用户名", userName);
    typeInto(main, "编辑框_密码", password);
    typeInto(main, "编辑框_域名", domain);
    click(main, "按钮1");
}

}  // namespace quorvel::test
