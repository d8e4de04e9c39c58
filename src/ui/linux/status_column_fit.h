// The list's status column kept as wide as its texts need in the list's font: at the start and
// whenever the font changes (another DPI, another system font), so every verdict is read whole.
#pragma once

class QTableView;

namespace quorvel {

// The width that the status column needs in the view's current font: its table width, or more
// where one of its texts needs more.
int statusColumnWidth(const QTableView& view);

// Sizes the status column now, and again at every change of the view's font.
void keepStatusColumnFitting(QTableView* view);

}  // namespace quorvel
