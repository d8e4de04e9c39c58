// A blue globe with a yellow up-arrow: an address record brought up to date. One description of
// its shapes, on a square of side 1, is drawn by QPainter at each pixel size and written as SVG.
#include "ui/linux/window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace quorvel {

namespace {

// The globe's bounding square starts 0.06 in from the left and top and spans 0.88, so it ends at
// 0.94 and its centre falls at 0.50; at 32 px that is a square of 28.16 px starting at 1.92 px.
constexpr double kGlobeLeft = 0.06;
constexpr double kGlobeSize = 0.88;
// The meridian's ellipse is the globe's, narrowed by this on each side.
constexpr double kMeridianInset = 0.22;
// The arrow's seven corners, clockwise from its tip: the head spans x 0.22 to 0.78 down to y 0.50,
// and the shaft spans 0.40 to 0.60 down to 0.82. Both the pixmaps and the SVG read these points.
constexpr std::array<QPointF, 7> kArrow = {{{0.50, 0.18},
                                            {0.78, 0.50},
                                            {0.60, 0.50},
                                            {0.60, 0.82},
                                            {0.40, 0.82},
                                            {0.40, 0.50},
                                            {0.22, 0.50}}};

// The width is a fraction of the side: drawIcon multiplies it by the pixel size, and the SVG
// writes it as it stands because its viewBox is 0 0 1 1.
struct Stroke {
    QColor colour;
    double width;  // a part of the side
};
// At 16 px the globe's edge is 1 px wide, a grid line about 0.67 px and the arrow's edge 0.5 px.
const Stroke kGlobeEdge{QColor(0x00, 0x30, 0x90), 1.0 / 16};
const QColor kGlobeFill(0x00, 0x88, 0xFF);
const Stroke kGridLine{QColor(0xCC, 0xE8, 0xFF), 1.0 / 24};
const Stroke kArrowEdge{QColor(0x60, 0x50, 0x00), 1.0 / 32};
const QColor kArrowFill(0xFF, 0xFF, 0x00);

// The transparent fill keeps the corners outside the globe see-through; the globe is drawn first,
// then the grid over it, and the arrow last so that it covers the grid.
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF globe(s * kGlobeLeft, s * kGlobeLeft, s * kGlobeSize, s * kGlobeSize);
    painter.setPen(QPen(kGlobeEdge.colour, s * kGlobeEdge.width));
    painter.setBrush(kGlobeFill);
    painter.drawEllipse(globe);
    painter.setPen(QPen(kGridLine.colour, s * kGridLine.width));
    painter.setBrush(Qt::NoBrush);
    // The meridian keeps the globe's height and loses the inset on each side: at 256 px the globe
    // is 225.28 px wide and the meridian 112.64 px.
    painter.drawEllipse(globe.adjusted(s * kMeridianInset, 0, -s * kMeridianInset, 0));
    painter.drawLine(QPointF(globe.left(), s / 2), QPointF(globe.right(), s / 2));
    QPainterPath arrow;
    arrow.moveTo(kArrow[0] * s);
    for (std::size_t i = 1; i < kArrow.size(); ++i) {
        arrow.lineTo(kArrow[i] * s);
    }
    // Closing the path joins the last corner back to the tip, so the pen draws all seven sides.
    arrow.closeSubpath();
    painter.setPen(QPen(kArrowEdge.colour, s * kArrowEdge.width));
    painter.setBrush(kArrowFill);
    painter.drawPath(arrow);
    return pixmap;
}

// QPen's defaults, which drawIcon keeps: square caps, bevelled joins.
QString svgStroke(const Stroke& stroke) {
    return QStringLiteral(
               "stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"square\" "
               "stroke-linejoin=\"bevel\"")
        .arg(stroke.colour.name())
        .arg(stroke.width);
}

}  // namespace

QIcon programIcon() {
    QIcon icon;
    // Each size is drawn on its own rather than scaled from one pixmap, so the small sizes keep
    // their whole-pixel strokes.
    for (int size : kProgramIconSizes) {
        icon.addPixmap(drawIcon(size));
    }
    return icon;
}

QByteArray programIconSvg() {
    // The radius 0.44 and centre 0.50 repeat the globe's square; the meridian's rx below, 0.44 -
    // 0.22 = 0.22, is the same inset that drawIcon takes from each side.
    const double radius = kGlobeSize / 2;
    const double centre = kGlobeLeft + radius;
    QStringList arrowPoints;
    for (const QPointF& point : kArrow) {
        arrowPoints << QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
    }
    const QString arrow = arrowPoints.join(QLatin1Char(' '));
    // %1 serves both cx and cy, %2 both radii of the globe and the meridian's ry, and %6 gives the
    // meridian and the equator the same grid stroke.
    const QString svg =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
            "viewBox=\"0 0 1 1\">\n"
            "  <ellipse cx=\"%1\" cy=\"%1\" rx=\"%2\" ry=\"%2\" fill=\"%3\" %4/>\n"
            "  <ellipse cx=\"%1\" cy=\"%1\" rx=\"%5\" ry=\"%2\" fill=\"none\" %6/>\n"
            "  <line x1=\"%7\" y1=\"0.5\" x2=\"%8\" y2=\"0.5\" %6/>\n"
            "  <polygon points=\"%9\" fill=\"%10\" %11/>\n"
            "</svg>\n")
            .arg(centre)
            .arg(radius)
            .arg(kGlobeFill.name(), svgStroke(kGlobeEdge))
            .arg(radius - kMeridianInset)
            .arg(svgStroke(kGridLine))
            .arg(kGlobeLeft)
            .arg(kGlobeLeft + kGlobeSize)
            .arg(arrow, kArrowFill.name(), svgStroke(kArrowEdge));
    return svg.toUtf8();
}

}  // namespace quorvel
