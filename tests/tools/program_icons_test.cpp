// The program's icon files as the builds take them: the hicolor theme's PNG files in each size and
// its scalable SVG (tools/linux_icons), and the Windows .ico that the Windows build embeds
// (tools/windows_icon), whose directory is parsed as Windows reads it.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTransform>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/byte_order.h"
#include "support/hang_limit.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::kLimitMs;

using test::big;
using test::little;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A PNG file's signature and header chunk: its width and height.
struct PngSize {
    bool png = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

PngSize pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {};
    }
    return {true, big(bytes, 16), big(bytes, 20)};
}

// How far two pictures of one size are apart: the mean difference of their channels, 0 to 255.
double meanDifference(const QImage& first, const QImage& second) {
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * a.width() * a.height());
}

std::string themeIcon(int size) {
    return QUORVEL_ICON_FOLDER "/" + std::to_string(size) + "x" + std::to_string(size) +
           "/apps/quorvel.png";
}

TEST(ProgramIcons, TheThemesPngFilesHaveTheirSizes) {
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const PngSize png = pngSize(fileBytes(themeIcon(size)));
        EXPECT_TRUE(png.png);
        EXPECT_EQ(png.width, static_cast<std::uint32_t>(size));
        EXPECT_EQ(png.height, static_cast<std::uint32_t>(size));
    }
}

// The SVG, drawn by librsvg as a desktop draws it, is the picture that the code draws; the same
// picture upside down is not, so the comparison can tell them apart.
TEST(ProgramIcons, TheScalableIconDrawsThePictureOfThePngFiles) {
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    ASSERT_FALSE(rsvg.isEmpty())
        << "rsvg-convert is missing (librsvg2-bin, scripts/install-deps.sh)";
    test::TempDir scratch;
    const QString drawn = QString::fromStdString(scratch.file("drawn.png"));
    QProcess convert;
    convert.start(rsvg, {QStringLiteral("-w"), QStringLiteral("256"), QStringLiteral("-h"),
                         QStringLiteral("256"), QStringLiteral("-o"), drawn,
                         QStringLiteral(QUORVEL_ICON_FOLDER "/scalable/apps/quorvel.svg")});
    ASSERT_TRUE(convert.waitForFinished(kLimitMs));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();

    const QImage fromSvg(drawn);
    const QImage fromCode(QString::fromStdString(themeIcon(256)));
    ASSERT_EQ(fromSvg.size(), QSize(256, 256));
    ASSERT_EQ(fromCode.size(), QSize(256, 256));
    const double difference = meanDifference(fromSvg, fromCode);
    const double upsideDown =
        meanDifference(fromSvg, fromCode.transformed(QTransform().scale(1, -1)));
    EXPECT_LT(difference, 2.0);
    EXPECT_GT(upsideDown, 5 * difference + 5.0);
}

// The .ico's directory: 16, 32 and 48 pixels as 32-bit bitmaps with their masks, and 256 pixels
// (written as 0) as a PNG image; each image lies within the file, one after the other.
TEST(ProgramIcons, TheWindowsIconHasEverySizeUpTo256AsPng) {
    const std::string ico = fileBytes(QUORVEL_WINDOWS_ICON);
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(little(ico, 0, 2), 0u);
    EXPECT_EQ(little(ico, 2, 2), 1u);  // an icon, not a cursor
    const std::uint32_t count = little(ico, 4, 2);
    ASSERT_EQ(count, 4u);
    const int sizes[] = {16, 32, 48, 256};
    std::uint32_t expectedOffset = 6 + 16 * count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int size = sizes[i];
        SCOPED_TRACE(size);
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(little(ico, entry, 1), static_cast<std::uint32_t>(size % 256));
        EXPECT_EQ(little(ico, entry + 1, 1), static_cast<std::uint32_t>(size % 256));
        EXPECT_EQ(little(ico, entry + 6, 2), 32u);  // bits per pixel
        const std::uint32_t length = little(ico, entry + 8, 4);
        const std::uint32_t offset = little(ico, entry + 12, 4);
        EXPECT_EQ(offset, expectedOffset);
        ASSERT_LE(std::uint64_t{offset} + length, ico.size());
        expectedOffset = offset + length;
        const std::string image = ico.substr(offset, length);
        if (size == 256) {
            const PngSize png = pngSize(image);
            EXPECT_TRUE(png.png);
            EXPECT_EQ(png.width, 256u);
            EXPECT_EQ(png.height, 256u);
            // The picture that the Linux build installs.
            const QImage embedded = QImage::fromData(reinterpret_cast<const uchar*>(image.data()),
                                                     static_cast<int>(image.size()), "PNG");
            EXPECT_LT(meanDifference(embedded, QImage(QString::fromStdString(themeIcon(256)))),
                      1.0);
        } else {
            EXPECT_EQ(little(image, 0, 4), 40u);  // BITMAPINFOHEADER
            EXPECT_EQ(little(image, 4, 4), static_cast<std::uint32_t>(size));
            EXPECT_EQ(little(image, 8, 4), static_cast<std::uint32_t>(size * 2));  // with mask
        }
    }
    EXPECT_EQ(expectedOffset, ico.size());
}

}  // namespace
}  // namespace quorvel
