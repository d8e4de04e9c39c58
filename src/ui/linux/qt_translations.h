// Qt's own texts in Chinese: the standard buttons of message boxes ("确定", "是", "否"), the
// context menus of the text boxes and Qt's own dialogs, as the rest of the window is.
#pragma once

#include <QTranslator>

namespace quorvel {

// Installs Qt's Simplified Chinese translation (qtbase_zh_CN.qm, from the folder that Qt's
// installation names for its translations) for as long as it lives. The window is Chinese whatever
// the user's locale, so the locale does not choose the language.
class QtTranslations {
  public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // False when the translation's file is missing or unreadable: Qt's texts stay English.
    bool loaded() const { return loaded_; }

  private:
    QTranslator translator_;
    bool loaded_ = false;
};

}  // namespace quorvel
