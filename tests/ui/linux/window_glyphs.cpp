// Says whether the fonts that fontconfig offers this process draw the main window's texts: for the
// caption, every label, button and column heading, the font that Qt resolves that widget's font to
// must have a glyph for each of its characters, or Qt draws a box instead.
// Prints the characters without a glyph and the widget that shows them; exit code 0 when there is
// none, 1 otherwise. The fonts are chosen by the environment (FONTCONFIG_FILE).
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include <cstdio>

#include "support/refused_port.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window.h"

namespace {

// The characters of `text` that the font the widget's font resolves to has no glyph for. Only
// that font is asked: were Qt to fall back to another font for Chinese, it would find none but
// the ones that fontconfig offers, and with only a Latin font it ends in a box-drawing engine
// that claims every character (which is why QRawFont's answer for the Chinese script cannot
// serve).
QString missingGlyphs(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QString missing;
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isSpace(character) || character == u'&') {
            continue;
        }
        if (!metrics.inFontUcs4(character)) {
            missing += QString::fromUcs4(&character, 1);
        }
    }
    return missing;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quorvel::test::TempDir folder;
    quorvel::test::RefusedPort offline;
    quorvel::MainWindow window(folder.file(quorvel::kAccountFileName),
                               quorvel::test::refusedEndpoints(offline));

    struct Shown {
        QString who;
        QFont font;
        QString text;
    };
    QList<Shown> shown = {{QStringLiteral("caption"), window.font(), window.windowTitle()}};
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        shown.append({label->objectName(), label->font(), label->text()});
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        shown.append({button->objectName(), button->font(), button->text()});
    }
    const QTableView* list = window.findChild<QTableView*>();
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        shown.append({QStringLiteral("heading %1").arg(column), list->horizontalHeader()->font(),
                      list->model()->headerData(column, Qt::Horizontal).toString()});
    }
    int chinese = 0;
    int failures = 0;
    for (const Shown& item : shown) {
        for (const QChar character : item.text) {
            chinese += character.script() == QChar::Script_Han ? 1 : 0;
        }
        const QString missing = missingGlyphs(item.font, item.text);
        if (!missing.isEmpty()) {
            ++failures;
            std::printf("%s \"%s\": no glyph for %s\n", item.who.toUtf8().constData(),
                        item.text.toUtf8().constData(), missing.toUtf8().constData());
        }
    }
    // A window without Chinese would pass with any font: the check is only worth its verdict on
    // the window's real texts.
    if (chinese < 10) {
        std::printf("the window shows only %d Chinese characters\n", chinese);
        return 2;
    }
    std::printf("%d Chinese characters, %d texts without glyphs, window font: %s\n", chinese,
                failures, QFontInfo(window.font()).family().toUtf8().constData());
    return failures == 0 ? 0 : 1;
}
