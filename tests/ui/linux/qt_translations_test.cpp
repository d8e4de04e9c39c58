// Qt's own translation as the window's start-up installs it: the standard buttons of a message box
// read in Chinese while it is installed, and in Qt's English again once it is gone.
#include "ui/linux/qt_translations.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <memory>

namespace quorvel {
namespace {

struct StandardButtonTexts {
    QString ok;
    QString yes;
    QString no;
};

StandardButtonTexts standardButtonTexts() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
    return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Yes)->text(),
            box.button(QMessageBox::No)->text()};
}

TEST(QtTranslations, StandardButtonsReadChineseWhileInstalled) {
    const QString file =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
    if (!QFileInfo::exists(file)) {
        GTEST_SKIP() << file.toStdString()
                     << " is missing: Debian's qt6-translations-l10n brings it "
                        "(scripts/install-deps.sh installs it)";
    }
    auto translations = std::make_unique<QtTranslations>();
    ASSERT_TRUE(translations->loaded());
    const StandardButtonTexts chinese = standardButtonTexts();
    EXPECT_EQ(chinese.ok, QString::fromUtf16(u"确定"));
    // With their keys, as the window's own buttons "是(&Y)" and "否(&N)" have them.
    EXPECT_EQ(chinese.yes, QString::fromUtf16(u"是(&Y)"));
    EXPECT_EQ(chinese.no, QString::fromUtf16(u"否(&N)"));

    translations.reset();
    const StandardButtonTexts english = standardButtonTexts();
    EXPECT_EQ(english.ok, QStringLiteral("OK"));
    EXPECT_EQ(english.yes, QStringLiteral("&Yes"));
    EXPECT_EQ(english.no, QStringLiteral("&No"));
}

}  // namespace
}  // namespace quorvel
