// The main window on Win32: the account list, the entry group, the two buttons and the list's
// popup menu, built from the layout table, and the keys and presses it handles before dispatch.
// The window class is ANSI; its controls are wide (see controls.cpp).
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "platform/windows/list_view_account_list.h"
#include "ui/main_window_core.h"
#include "ui/window_layout.h"
#include "ui/windows/controls.h"
#include "ui/windows/focus_ring.h"

namespace quorvel {

inline constexpr char kMainWindowClass[] = "QuorvelMainWindow";

// The popup menu's item ids: each item's place in the menu, counted from 1, since 0 stands for no
// choice.
inline constexpr UINT kFirstPopupItemId = 1;

class MainWindow final : public MainWindowCore {
  public:
    // The account file defaults to peizhi.ini beside the executable, the endpoints to the
    // provider's. Nothing is created yet.
    explicit MainWindow(Text accountFile = {}, DdnsEndpoints endpoints = {});
    // Destroys the window if it still exists; its closing saves the accounts.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window and its controls, invisible and centred on the screen; false when the
    // window or one of its controls cannot be created.
    bool create();
    // Shows the window in its normal state as the foreground window, the focus in the first box.
    void showAsForeground();
    bool exists() const;
    HWND handle() const { return window_; }
    HWND control(ControlId id) const;
    // The DPI that the window and its controls are laid out for.
    int dpi() const { return dpi_; }

    // From now on, the window's destruction posts the loop's quit request.
    void quitWhenDestroyed() { quitWhenDestroyed_ = true; }

    // The message loop hands every message it takes to this first: key and mouse messages aimed
    // at the window or its controls get the window's own handling (Esc, Tab, the list's popup).
    // Returns whether the message was consumed; if not, the loop translates and dispatches it.
    bool handleBeforeDispatch(const MSG& message);

    Text entryText(EntryBox box) override;
    // The list view draws nothing and learns the number of rows a few times only during a load.
    void loadStarts() override;
    void loadEnds() override;

  private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    static LRESULT CALLBACK groupProcedure(HWND group, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR data);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool createControls();
    LRESULT colourStatic(HDC dc, HWND control);
    // The list's requests for the texts it shows and for the row that typed letters name.
    LRESULT handleListNotification(const NMHDR& header);
    // WM_GETDPISCALEDSIZE and WM_DPICHANGED: the window moves to a monitor of another DPI, or
    // that monitor's scale changes.
    LRESULT handleDpiMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Lays the controls out again for the DPI, in a font made for it; the window's own rectangle
    // is the caller's.
    void applyDpi(int dpi);
    // The popup menu at the point of the screen, below right of it.
    void openPopupMenu(POINT at);
    // A right-button press on the list at the point of its client area: the row there is
    // selected (none on empty space) before the popup opens at the pointer.
    void openPopupMenuForPress(POINT inList);
    // The Menu key or Shift+F10: the popup for the selected row, placed at that row.
    void openPopupMenuAtSelection();
    // A marked window that another start asked to come to the front.
    void comeToFront();
    void closeAsCloseButton();
    void onDestroy();

    HWND window_ = nullptr;
    std::array<HWND, kControls.size()> controls_{};
    HFONT font_ = nullptr;  // made for dpi_, owned
    int dpi_ = kLayoutDpi;
    FocusRing focusRing_;
    HWND focusWhenDeactivated_ = nullptr;
    bool quitWhenDestroyed_ = false;
    CloseCause closeCause_ = CloseCause::ByUser;
    std::shared_ptr<ListViewAccountList> rows_;
};

}  // namespace quorvel
