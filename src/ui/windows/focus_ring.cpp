// The focus ring: a black child window beside the focused control, shaped to the ring alone.
#include "ui/windows/focus_ring.h"

#include <commctrl.h>

namespace quorvel {

namespace {

constexpr char kRingClass[] = "QuorvelFocusRing";

// Clicks on the ring reach what lies beneath it.
LRESULT CALLBACK ringProcedure(HWND ring, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCHITTEST) {
        return HTTRANSPARENT;
    }
    return DefWindowProcA(ring, message, wParam, lParam);
}

bool registerRingClass(HINSTANCE instance) {
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(instance, kRingClass, &existing)) {
        return true;
    }
    WNDCLASSEXA ringClass{};
    ringClass.cbSize = sizeof ringClass;
    ringClass.lpfnWndProc = ringProcedure;
    ringClass.hInstance = instance;
    // Black stands out from the window's blue (a contrast of 6 to 1) and from every control's face.
    ringClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    ringClass.lpszClassName = kRingClass;
    return RegisterClassExA(&ringClass) != 0;
}

}  // namespace

void FocusRing::watch(HWND control) {
    SetWindowSubclass(control, controlProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
}

void FocusRing::setDpi(int dpi) {
    width_ = scaledToDpi(kWidth, dpi);
    if (ring_ != nullptr && IsWindow(ring_) && IsWindowVisible(ring_) && control_ != nullptr &&
        GetFocus() == control_) {
        follow(control_);
    }
}

void FocusRing::follow(HWND control) {
    control_ = control;
    const HWND parent = GetParent(control);
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    if (parent == nullptr || !registerRingClass(instance)) {
        return;
    }
    if (ring_ == nullptr || !IsWindow(ring_)) {
        ring_ = CreateWindowExA(0, kRingClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                nullptr, instance, nullptr);
    } else if (GetParent(ring_) != parent) {
        SetParent(ring_, parent);
    }
    if (ring_ == nullptr) {
        return;
    }
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    InflateRect(&rect, width_, width_);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Only the edge around the control belongs to the ring.
    const HRGN shape = CreateRectRgn(0, 0, width, height);
    const HRGN inside = CreateRectRgn(width_, width_, width - width_, height - width_);
    CombineRgn(shape, shape, inside, RGN_DIFF);
    DeleteObject(inside);
    SetWindowRgn(ring_, shape, FALSE);  // the window owns the region from now on
    SetWindowPos(ring_, control, rect.left, rect.top, width, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void FocusRing::hide() {
    if (ring_ == nullptr || !IsWindow(ring_) || !IsWindowVisible(ring_)) {
        return;
    }
    RECT rect{};
    GetWindowRect(ring_, &rect);
    ShowWindow(ring_, SW_HIDE);
    // A group box paints no background of its own: the window beneath paints the place again.
    const HWND top = GetAncestor(ring_, GA_ROOT);
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&rect), 2);
    RedrawWindow(top, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT CALLBACK FocusRing::controlProcedure(HWND control, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    auto* self = reinterpret_cast<FocusRing*>(data);
    switch (message) {
        case WM_SETFOCUS: {
            const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
            self->follow(control);
            return result;
        }
        case WM_KILLFOCUS:
            self->hide();
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(control, controlProcedure, id);
            break;
        default:
            break;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace quorvel
