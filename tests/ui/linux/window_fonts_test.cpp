// The window drawn with nothing but the fonts of one Debian package: fontconfig is given a
// configuration that knows that package's folders alone, as on a desktop whose only Chinese font
// is the one that the package quorvel pulls in. Every Chinese font package of quorvel's dependency
// that is installed here must draw every text of the window; a Latin font alone must not.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/hang_limit.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::kLimitMs;

// The folders that hold the font files of an installed Debian package; none if it is not installed.
std::set<std::string> fontFoldersOf(const std::string& package) {
    QProcess query;
    query.start(QStringLiteral("dpkg-query"),
                {QStringLiteral("-L"), QString::fromStdString(package)});
    if (!query.waitForFinished(kLimitMs) || query.exitCode() != 0) {
        return {};
    }
    std::set<std::string> folders;
    std::istringstream files(query.readAllStandardOutput().toStdString());
    for (std::string file; std::getline(files, file);) {
        const std::filesystem::path path(file);
        const std::string extension = path.extension().string();
        if ((extension == ".ttf" || extension == ".ttc" || extension == ".otf") &&
            std::filesystem::is_regular_file(path)) {
            folders.insert(path.parent_path().string());
        }
    }
    return folders;
}

struct GlyphRun {
    int exitCode = -1;
    std::string output;
};

// Runs the window's glyph check with a fontconfig that knows only these folders.
GlyphRun drawWithOnly(const std::set<std::string>& folders) {
    test::TempDir scratch;
    std::string configuration =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const std::string& folder : folders) {
        configuration += "  <dir>" + folder + "</dir>\n";
    }
    configuration += "  <cachedir>" + scratch.file("cache") + "</cachedir>\n</fontconfig>\n";
    test::writeFileBytes(scratch.file("fonts.conf"), configuration);

    QProcess check;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"),
                       QString::fromStdString(scratch.file("fonts.conf")));
    environment.remove(QStringLiteral("FONTCONFIG_PATH"));
    check.setProcessEnvironment(environment);
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral(QUORVEL_WINDOW_GLYPHS), {});
    if (!check.waitForFinished(kLimitMs) || check.exitStatus() != QProcess::NormalExit) {
        return {-1, "window_glyphs did not end: " + check.readAll().toStdString()};
    }
    return {check.exitCode(), check.readAll().toStdString()};
}

TEST(WindowFonts, EachInstalledChineseFontOfTheDependencyDrawsTheWholeWindow) {
    int checked = 0;
    std::istringstream alternatives(QUORVEL_CHINESE_FONT_PACKAGES);
    for (std::string package; alternatives >> package;) {
        const std::set<std::string> folders = fontFoldersOf(package);
        if (folders.empty()) {
            continue;
        }
        ++checked;
        const GlyphRun run = drawWithOnly(folders);
        EXPECT_EQ(run.exitCode, 0) << package << ":\n" << run.output;
    }
    // scripts/install-deps.sh installs one of them with what the program needs to run.
    EXPECT_GT(checked, 0) << "none of " << QUORVEL_CHINESE_FONT_PACKAGES << " is installed";
}

TEST(WindowFonts, ALatinFontAloneDrawsBoxesForTheChineseTexts) {
    const std::set<std::string> folders = fontFoldersOf("fonts-dejavu-core");
    ASSERT_FALSE(folders.empty()) << "fonts-dejavu-core is not installed";
    const GlyphRun run = drawWithOnly(folders);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("no glyph for"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace quorvel
