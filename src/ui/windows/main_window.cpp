// The Win32 main window: its window class, the keys and presses it handles before dispatch, the
// list's popup, and its messages bound to the event map; controls.cpp makes its controls.
#include "ui/windows/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "platform/windows/wide_text.h"
#include "ui/windows/account_file_claim.h"
#include "ui/windows/dpi_scaling.h"
#include "ui/windows/resource_ids.h"

namespace quorvel {

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// GetKeyState sets the high bit while the key is down.
constexpr SHORT kKeyDownBit = static_cast<SHORT>(0x8000);

bool held(int key) {
    return (GetKeyState(key) & kKeyDownBit) != 0;
}

// The program's icon in one of its sizes; absent from a program built without the resource.
HICON programIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(QUORVEL_ICON_ID), IMAGE_ICON,
                                         GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_SHARED));
}

bool registerWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(instance, kMainWindowClass, &existing)) {
        return true;
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = programIcon(instance, SM_CXICON, SM_CYICON);
    windowClass.hIconSm = programIcon(instance, SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // The class keeps this brush for the life of the process.
    windowClass.hbrBackground = CreateSolidBrush(colourRef(kWindowBackground));
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassExA(&windowClass) != 0;
}

}  // namespace

MainWindow::MainWindow(Text accountFile, DdnsEndpoints endpoints)
    : MainWindowCore(std::move(accountFile), std::move(endpoints)) {
    holdList(std::make_shared<ListViewAccountList>(nullptr));
}

MainWindow::~MainWindow() {
    if (exists()) {
        DestroyWindow(window_);
    }
    detachList();
    if (font_ != nullptr) {
        DeleteObject(font_);
    }
}

bool MainWindow::create() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!registerWindowClass(instance, windowProcedure)) {
        return false;
    }
    // Created where it stands at 100 %; its DPI is known only once it exists, on its monitor.
    const RECT first = centredWindowRect(kLayoutDpi);
    // WM_NCCREATE sets window_.
    CreateWindowExA(0, kMainWindowClass, kWindowCaption, kWindowStyle, first.left, first.top,
                    first.right - first.left, first.bottom - first.top, nullptr, nullptr, instance,
                    this);
    if (window_ == nullptr) {
        return false;
    }
    dpi_ = windowDpi(window_);
    font_ = createControlFont(dpi_);
    focusRing_.setDpi(dpi_);
    const RECT placed = centredWindowRect(dpi_);
    SetWindowPos(window_, nullptr, placed.left, placed.top, placed.right - placed.left,
                 placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (font_ == nullptr || !createControls()) {
        DestroyWindow(window_);
        return false;
    }
    return true;
}

bool MainWindow::createControls() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlDefinition& definition = kControls[i];
        const HWND parent = definition.inGroup ? control(ControlId::EntryGroup) : window_;
        const HWND created = createControl(definition, parent, font_, dpi_);
        controls_[i] = created;
        if (created == nullptr) {
            return false;
        }
        if ((GetWindowLongPtrA(created, GWL_STYLE) & WS_TABSTOP) != 0) {
            focusRing_.watch(created);
        }
        if (definition.kind == ControlKind::GroupBox) {
            // The group box is the parent of the entry controls: what they tell their parent
            // (clicks, colour requests) has to reach the window. WS_EX_CONTROLPARENT lets Tab in,
            // but forwards none of it.
            SetWindowSubclass(created, groupProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
        }
    }
    rows_ = std::make_shared<ListViewAccountList>(control(ControlId::AccountList));
    holdList(rows_);
    return true;
}

HWND MainWindow::control(ControlId id) const {
    return controls_[controlIndex(id)];
}

bool MainWindow::exists() const {
    return window_ != nullptr && IsWindow(window_);
}

void MainWindow::showAsForeground() {
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
    SetFocus(control(ControlId::UserNameBox));
}

void MainWindow::loadStarts() {
    if (rows_ != nullptr) {
        rows_->pauseDrawing();
    }
}

void MainWindow::loadEnds() {
    if (rows_ != nullptr) {
        rows_->resumeDrawing();
    }
}

Text MainWindow::entryText(EntryBox box) {
    const HWND edit = control(controlOf(box));
    // Read wide: a character that GBK lacks reaches the core as its GB18030 sequence, not as "?".
    std::vector<wchar_t> text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    const int copied = GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
    return textFromWide(
        std::wstring_view(text.data(), static_cast<std::size_t>(std::max(copied, 0))));
}

bool MainWindow::handleBeforeDispatch(const MSG& message) {
    if (!exists() || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    switch (message.message) {
        case WM_KEYDOWN:
            // With Alt held a key arrives as WM_SYSKEYDOWN, which the window leaves alone.
            if (message.wParam == VK_ESCAPE && !held(VK_SHIFT) && !held(VK_CONTROL) &&
                !held(VK_MENU)) {
                closeAsCloseButton();
                return true;
            }
            // Tab goes to the dialog manager alone: it moves the focus in the controls' order,
            // into the group box (WS_EX_CONTROLPARENT), and selects the text of a box it reaches.
            // Every other key stays with the control: given Enter, the dialog manager would send
            // the window IDOK as if a button had been clicked, and arrow keys would move the focus
            // from a button.
            if (message.wParam == VK_TAB && !held(VK_CONTROL) && !held(VK_MENU)) {
                IsDialogMessageA(window_, const_cast<MSG*>(&message));
                return true;
            }
            break;
        case WM_RBUTTONDOWN:
            if (message.hwnd == control(ControlId::AccountList)) {
                openPopupMenuForPress(POINT{static_cast<SHORT>(LOWORD(message.lParam)),
                                            static_cast<SHORT>(HIWORD(message.lParam))});
                return true;  // the row is selected here; the list's own handling would move it
            }
            return false;
        default:
            break;
    }
    // The Menu key, and Shift+F10 (a system key), open the popup on the list from the keyboard;
    // their messages stop here, so that no second popup follows from the key's release.
    const bool onList = message.hwnd == control(ControlId::AccountList);
    const bool menuKey =
        message.wParam == VK_APPS && (message.message == WM_KEYDOWN || message.message == WM_KEYUP);
    const bool shiftF10 = message.wParam == VK_F10 && held(VK_SHIFT) &&
                          (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN);
    if (onList && (menuKey || shiftF10)) {
        if (message.message != WM_KEYUP) {
            openPopupMenuAtSelection();
        }
        return true;
    }
    return false;
}

void MainWindow::closeAsCloseButton() {
    SendMessageA(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

LRESULT MainWindow::colourStatic(HDC dc, HWND control) {
    const auto found = std::find(controls_.begin(), controls_.end(), control);
    const auto index = static_cast<std::size_t>(found - controls_.begin());
    const bool onWindowColour =
        found != controls_.end() && (kControls[index].kind == ControlKind::Label ||
                                     kControls[index].kind == ControlKind::GroupBox);
    if (!onWindowColour) {
        return DefWindowProcA(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(control));
    }
    // Yellow text straight on the window's colour, without a box of its own: the class's brush.
    SetTextColor(dc, colourRef(kLabelText));
    SetBkColor(dc, colourRef(kWindowBackground));
    SetBkMode(dc, TRANSPARENT);
    return static_cast<LRESULT>(GetClassLongPtrA(window_, GCLP_HBRBACKGROUND));
}

void MainWindow::onDestroy() {
    // The controls are destroyed only after this, so the file receives every row.
    runWillBeDestroyedEvent(closeCause_);
    if (quitWhenDestroyed_) {
        PostQuitMessage(0);
    }
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == comeToFrontMessage() && message != 0) {
        comeToFront();
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) {
                if (LOWORD(wParam) == controlIdOf(ControlId::AddButton)) {
                    onAddClicked(*this);
                    return 0;
                }
                if (LOWORD(wParam) == controlIdOf(ControlId::UpdateButton)) {
                    onUpdateClicked(*this);
                    return 0;
                }
            }
            break;
        case WM_CTLCOLORSTATIC:
            return colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_ACTIVATE:
            // The focus returns to the control that had it, not to the window itself.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window_, focus)) {
                    focusWhenDeactivated_ = focus;
                }
            } else if (focusWhenDeactivated_ != nullptr && IsWindow(focusWhenDeactivated_)) {
                SetFocus(focusWhenDeactivated_);
                return 0;
            }
            break;
        case WM_CLOSE:
            DestroyWindow(window_);
            return 0;
        case WM_ENDSESSION:
            // The session is ending: the accounts are saved, and no one can be asked when that
            // fails.
            if (wParam) {
                closeCause_ = CloseCause::Unattended;
                DestroyWindow(window_);
            }
            return 0;
        case WM_NOTIFYFORMAT:
            return NFR_UNICODE;  // the list asks for the texts it shows in UTF-16
        case WM_NOTIFY:
            if (reinterpret_cast<NMHDR*>(lParam)->hwndFrom == control(ControlId::AccountList) &&
                rows_ != nullptr) {
                return handleListNotification(*reinterpret_cast<NMHDR*>(lParam));
            }
            break;
        case kGetDpiScaledSizeMessage:
        case kDpiChangedMessage:
            return handleDpiMessage(message, wParam, lParam);
        case WM_CONTEXTMENU:
            // From the keyboard (-1) on the list; a press of the right button opened it already.
            if (reinterpret_cast<HWND>(wParam) == control(ControlId::AccountList) && lParam == -1) {
                openPopupMenuAtSelection();
                return 0;
            }
            break;
        case WM_DESTROY:
            onDestroy();
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        self->controls_.fill(nullptr);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::groupProcedure(HWND group, UINT message, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR id, DWORD_PTR data) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return reinterpret_cast<MainWindow*>(data)->handleMessage(message, wParam, lParam);
        case WM_NCDESTROY:
            RemoveWindowSubclass(group, groupProcedure, id);
            break;
        default:
            break;
    }
    return DefSubclassProc(group, message, wParam, lParam);
}

}  // namespace quorvel
