// Installs Qt's own Chinese translation for the window's lifetime.
#include "ui/linux/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace quorvel {

QtTranslations::QtTranslations() {
    // qtbase holds the texts of QtCore, QtGui and QtWidgets (Debian: qt6-translations-l10n).
    loaded_ =
        translator_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&translator_);
}

QtTranslations::~QtTranslations() {
    if (loaded_) {
        QCoreApplication::removeTranslator(&translator_);
    }
}

}  // namespace quorvel
