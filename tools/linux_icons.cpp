// Writes the program's icon, as the window draws it, into the files that the hicolor icon theme
// wants: OUT/16x16/apps/quorvel.png, and so on for 32, 48 and 256 pixels, and the scalable
// OUT/scalable/apps/quorvel.svg. The build runs it, so the installed icon is always the one the
// code draws.
//   linux_icons OUT
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

#include "ui/linux/window_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: linux_icons OUT\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QIcon icon = quorvel::programIcon();
    for (int size : quorvel::kProgramIconSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        const QPixmap pixmap = icon.pixmap(size);
        if (pixmap.width() != size || !QDir().mkpath(folder) ||
            !pixmap.save(folder + QStringLiteral("/quorvel.png"), "PNG")) {
            std::fprintf(stderr, "linux_icons: cannot write the %d-pixel icon into %s\n", size,
                         argv[1]);
            return 1;
        }
    }
    const QString scalable = out + QStringLiteral("/scalable/apps");
    QFile svg(scalable + QStringLiteral("/quorvel.svg"));
    const QByteArray document = quorvel::programIconSvg();
    if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly) ||
        svg.write(document) != document.size() || !svg.flush()) {
        std::fprintf(stderr, "linux_icons: cannot write the scalable icon into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
