// An entry box that holds one line, as a Windows single-line edit box does: the accounts' file
// keeps one account per line and a text ends at its first zero byte.
#pragma once

#include <QClipboard>
#include <QLineEdit>

namespace quorvel {

class SingleLineBox final : public QLineEdit {
  public:
    explicit SingleLineBox(QWidget* parent);

    // What a box takes in of a text: the part before its first CR, LF or zero character.
    static QString firstLine(const QString& text);

  protected:
    // The paste key and the menu's paste insert the clipboard's first line as one undoable step.
    // Every other way in (a drop, a middle-button paste, an input method, setText) is cut to one
    // line by the box's validator.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void pasteFirstLine(QClipboard::Mode mode);
};

}  // namespace quorvel
