// The one-line entry box: pasted text keeps its first line, and nothing lets a line break or a zero
// character in.
#include "ui/linux/single_line_box.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QValidator>

namespace quorvel {

namespace {

qsizetype lineEnd(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\0' || c == u'\r' || c == u'\n') {
            return i;
        }
    }
    return -1;
}

// Cuts whatever enters the box to one line, whichever way it came in.
class OneLineValidator final : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& text, int& cursor) const override {
        const qsizetype cut = lineEnd(text);
        if (cut < 0) {
            return Acceptable;
        }
        // The box held one line before, so the break came with the text just put in, which ends
        // at the cursor: what follows the cursor was there before and stays.
        const QString rest = cursor > cut ? SingleLineBox::firstLine(text.mid(cursor)) : QString();
        text = text.left(cut) + rest;
        cursor = static_cast<int>(cut);
        return Acceptable;
    }
};

}  // namespace

SingleLineBox::SingleLineBox(QWidget* parent) : QLineEdit(parent) {
    setValidator(new OneLineValidator(this));
}

QString SingleLineBox::firstLine(const QString& text) {
    const qsizetype cut = lineEnd(text);
    return cut < 0 ? text : text.left(cut);
}

void SingleLineBox::pasteFirstLine(QClipboard::Mode mode) {
    const QString line = firstLine(QGuiApplication::clipboard()->text(mode));
    if (!line.isEmpty() || hasSelectedText()) {
        insert(line);
    }
}

void SingleLineBox::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Paste && !isReadOnly()) {
        pasteFirstLine(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SingleLineBox::contextMenuEvent(QContextMenuEvent* event) {
    QPointer<QMenu> menu = createStandardContextMenu();
    if (menu == nullptr) {
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste item is the action that the box's own paste is bound to: by name in this
    // version of Qt, by member in others.
    for (QAction* action : menu->actions()) {
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
            disconnect(action, &QAction::triggered, this, &QLineEdit::paste)) {
            connect(action, &QAction::triggered, this,
                    [this] { pasteFirstLine(QClipboard::Clipboard); });
        }
    }
    menu->popup(event->globalPos());
}

}  // namespace quorvel
