// Writes the program's icon, as the window draws it, into PNG files laid out as the hicolor icon
// theme wants them: OUT/16x16/apps/quorvel.png, and so on for 32 and 48 pixels. The build runs it,
// so the installed icon is always the one the code draws.
//   linux_icons OUT
#include <QDir>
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
    const QIcon icon = quorvel::programIcon();
    for (int size : {16, 32, 48}) {
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QPixmap pixmap = icon.pixmap(size);
        if (pixmap.width() != size || !QDir().mkpath(folder) ||
            !pixmap.save(folder + QStringLiteral("/quorvel.png"), "PNG")) {
            std::fprintf(stderr, "linux_icons: cannot write the %d-pixel icon into %s\n", size,
                         argv[1]);
            return 1;
        }
    }
    return 0;
}
