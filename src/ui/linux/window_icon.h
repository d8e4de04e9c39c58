// The program's icon, drawn in code in its small and large sizes, and the same drawing as SVG.
#pragma once

#include <QByteArray>
#include <QIcon>

#include <array>

namespace quorvel {

// The sizes in pixels that the icon is drawn in: a window's and a list's, and the largest that
// desktops and Windows' Explorer show.
inline constexpr std::array<int, 4> kProgramIconSizes = {16, 32, 48, 256};

QIcon programIcon();

// The icon as a scalable SVG document (UTF-8), of the same shapes and colours.
QByteArray programIconSvg();

}  // namespace quorvel
