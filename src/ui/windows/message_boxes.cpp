// Message boxes drawn by the system, their buttons renamed: a box with Yes and No buttons (which
// offers neither Esc nor a close box) is shown, and a hook renames and widens its two buttons once
// the box has made them, so that Y and N, or R and C, answer it from the keyboard.
#include "ui/windows/message_boxes.h"

#include <algorithm>
#include <string>

#include "platform/windows/wide_text.h"

namespace quorvel {

namespace {

struct ButtonCaptions {
    const char* yes;  // the caption of IDYES
    const char* no;   // the caption of IDNO
};

// The captions that the next box of this thread gets; null when it keeps the system's.
thread_local const ButtonCaptions* pendingCaptions = nullptr;
thread_local HHOOK captionHook = nullptr;

// Room left and right of a caption inside its button, in dialog units of the box's font.
constexpr int kCaptionMarginUnits = 8;

int captionWidth(HWND button, const std::wstring& caption) {
    const HDC dc = GetDC(button);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT measured{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
              DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, previous);
    ReleaseDC(button, dc);
    return measured.right - measured.left;
}

RECT rectInBox(HWND box, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Renames the two buttons and makes them wide enough for their captions, the box wider if need be.
void renameButtons(HWND box, const ButtonCaptions& captions) {
    const HWND yes = GetDlgItem(box, IDYES);
    const HWND no = GetDlgItem(box, IDNO);
    if (yes == nullptr || no == nullptr) {
        return;
    }
    const std::wstring yesText = wideFromText(captions.yes);
    const std::wstring noText = wideFromText(captions.no);
    SetWindowTextW(yes, yesText.c_str());
    SetWindowTextW(no, noText.c_str());
    RECT margin{0, 0, kCaptionMarginUnits, 0};
    MapDialogRect(box, &margin);
    const RECT yesRect = rectInBox(box, yes);
    const RECT noRect = rectInBox(box, no);
    const int width = std::max({static_cast<int>(yesRect.right - yesRect.left),
                                captionWidth(yes, yesText) + 2 * static_cast<int>(margin.right),
                                captionWidth(no, noText) + 2 * static_cast<int>(margin.right)});
    const int gap = static_cast<int>(noRect.left - yesRect.right);
    const int height = static_cast<int>(yesRect.bottom - yesRect.top);
    const int needed = 2 * width + gap + 2 * static_cast<int>(margin.right);
    RECT client{};
    GetClientRect(box, &client);
    if (needed > static_cast<int>(client.right)) {
        RECT outer{};
        GetWindowRect(box, &outer);
        const int grow = needed - static_cast<int>(client.right);
        SetWindowPos(box, nullptr, outer.left - grow / 2, outer.top,
                     outer.right - outer.left + grow, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(box, &client);
    }
    const int left = (static_cast<int>(client.right) - (2 * width + gap)) / 2;
    MoveWindow(yes, left, yesRect.top, width, height, TRUE);
    MoveWindow(no, left + width + gap, noRect.top, width, height, TRUE);
}

// The box has made its controls once it has answered WM_INITDIALOG.
LRESULT CALLBACK afterBoxMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && pendingCaptions != nullptr && message->message == WM_INITDIALOG) {
        wchar_t name[16] = {};
        GetClassNameW(message->hwnd, name, 16);
        if (lstrcmpW(name, L"#32770") == 0) {
            renameButtons(message->hwnd, *pendingCaptions);
            pendingCaptions = nullptr;
        }
    }
    return CallNextHookEx(captionHook, code, wParam, lParam);
}

UINT iconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return MB_ICONERROR;
        case MessageIcon::Question:
            return MB_ICONQUESTION;
        case MessageIcon::Warning:
            return MB_ICONWARNING;
        case MessageIcon::Information:
            break;
    }
    return MB_ICONINFORMATION;
}

constexpr ButtonCaptions kYesNoCaptions{kYesButton, kNoButton};
constexpr ButtonCaptions kRetryCloseCaptions{kRetryButton, kCloseButton};

MessageAnswer showBox(const MessageBoxRequest& request) {
    const std::wstring text = wideFromText(request.text);
    const std::wstring title = wideFromText(request.title);
    UINT style = MB_TASKMODAL | iconOf(request.icon);
    const ButtonCaptions* captions = nullptr;
    switch (request.buttons) {
        case MessageButtons::YesNo:
            style |= MB_YESNO | MB_DEFBUTTON2;  // No, which loses nothing, is the default
            captions = &kYesNoCaptions;
            break;
        case MessageButtons::RetryOrClose:
            style |= MB_YESNO | MB_DEFBUTTON1;
            captions = &kRetryCloseCaptions;
            break;
        case MessageButtons::Ok:
            style |= MB_OK;
            break;
    }
    if (captions != nullptr) {
        pendingCaptions = captions;
        captionHook =
            SetWindowsHookExW(WH_CALLWNDPROCRET, afterBoxMessage, nullptr, GetCurrentThreadId());
    }
    const int pressed = MessageBoxW(nullptr, text.c_str(), title.c_str(), style);
    if (captionHook != nullptr) {
        UnhookWindowsHookEx(captionHook);
        captionHook = nullptr;
    }
    pendingCaptions = nullptr;
    return answerOf(request.buttons, pressed);
}

}  // namespace

MessageAnswer answerOf(MessageButtons buttons, int pressed) {
    const bool closedOtherwise = pressed == IDCANCEL;  // a WM_CLOSE sent to the box
    switch (buttons) {
        case MessageButtons::YesNo:
            return pressed == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
        case MessageButtons::RetryOrClose:
            // A box that could not be shown (0) must not keep the close retrying for ever.
            return pressed == IDYES || closedOtherwise ? MessageAnswer::Retry
                                                       : MessageAnswer::Close;
        case MessageButtons::Ok:
            break;
    }
    return MessageAnswer::Ok;
}

void installWin32MessageBoxes() {
    installMessageBoxHandler(showBox);
}

}  // namespace quorvel
