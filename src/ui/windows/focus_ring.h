// A ring around the control of the main window that has the keyboard focus, so that the focus shows
// on every control: a list view without a focused row and an entry box show none of their own.
#pragma once

#include <windows.h>

#include "ui/window_layout.h"

namespace quorvel {

class FocusRing {
  public:
    // The ring's width in pixels at 96 DPI, drawn just outside the control; it scales with the
    // window's DPI.
    static constexpr int kWidth = 2;

    FocusRing() = default;
    FocusRing(const FocusRing&) = delete;
    FocusRing& operator=(const FocusRing&) = delete;

    // The ring follows the focus to this control from now on.
    void watch(HWND control);
    // The ring's width for the DPI; a shown ring moves to where its control now stands.
    void setDpi(int dpi);

  private:
    static LRESULT CALLBACK controlProcedure(HWND control, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR id, DWORD_PTR data);
    void follow(HWND control);
    void hide();

    HWND ring_ = nullptr;
    HWND control_ = nullptr;  // the control that the ring was last drawn around
    int width_ = kWidth;
};

}  // namespace quorvel
