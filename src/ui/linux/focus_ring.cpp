// The focus ring: a widget of its own just under the focused control, showing only its edge.
#include "ui/linux/focus_ring.h"

#include <QApplication>
#include <QPainter>

namespace quorvel {

namespace {

// Black stands out from the window's blue (a contrast of 6 to 1) and from every control's face.
const QColor kRingColour(0, 0, 0);

}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window), window_(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* focus) { follow(focus); });
}

void FocusRing::follow(QWidget* focus) {
    // Boxes and menus of their own, and the window itself, get no ring from this one.
    if (focus == nullptr || focus == window_ || focus->window() != window_ ||
        focus->parentWidget() == nullptr) {
        hide();
        return;
    }
    if (parentWidget() != focus->parentWidget()) {
        setParent(focus->parentWidget());
    }
    setGeometry(focus->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth));
    // Under the control, so that only the edge around it shows.
    stackUnder(focus);
    show();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer.left(), outer.top(), outer.width(), kWidth, kRingColour);
    painter.fillRect(outer.left(), outer.bottom() - kWidth + 1, outer.width(), kWidth, kRingColour);
    painter.fillRect(outer.left(), outer.top(), kWidth, outer.height(), kRingColour);
    painter.fillRect(outer.right() - kWidth + 1, outer.top(), kWidth, outer.height(), kRingColour);
}

}  // namespace quorvel
