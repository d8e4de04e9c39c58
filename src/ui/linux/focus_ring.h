// A ring around the control of a window that has the keyboard focus, so that the focus shows on the
// window's blue: the style's own cues are drawn in the highlight colour, blue on blue.
#pragma once

#include <QWidget>

namespace quorvel {

class FocusRing final : public QWidget {
  public:
    // The ring's width in pixels, drawn just outside the control.
    static constexpr int kWidth = 2;

    // Follows the focus among the controls of `window` from now on.
    explicit FocusRing(QWidget* window);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow(QWidget* focus);

    QWidget* window_;
};

}  // namespace quorvel
