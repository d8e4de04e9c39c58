// The status column's width on Qt.
#include "ui/linux/status_column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

#include "accounts/account_row.h"
#include "platform/linux/gbk.h"
#include "ui/status_column.h"

namespace quorvel {

namespace {

void fitStatusColumn(QTableView& view) {
    view.horizontalHeader()->resizeSection(AccountColumn::Status, statusColumnWidth(view));
}

// Refits the column when the view's font changes; owned by the view.
class FontChangeWatch final : public QObject {
  public:
    explicit FontChangeWatch(QTableView* view) : QObject(view), view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::FontChange) {
            fitStatusColumn(*view_);
        }
        return false;
    }

  private:
    QTableView* view_;
};

}  // namespace

int statusColumnWidth(const QTableView& view) {
    // The item delegate leaves a margin on both sides of a text; the grid line takes one pixel.
    const int margins =
        2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 1;
    int width = kAccountColumns[AccountColumn::Status].width;
    for (const Text& text : statusColumnTexts()) {
        width =
            std::max(width, view.fontMetrics().horizontalAdvance(textToQString(text)) + margins);
    }
    return width;
}

void keepStatusColumnFitting(QTableView* view) {
    fitStatusColumn(*view);
    view->installEventFilter(new FontChangeWatch(view));
}

}  // namespace quorvel
