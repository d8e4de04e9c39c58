// peizhi.ini files that editors write, in the real program: UTF-16 and UTF-8 files are read by
// converting them, a box says so, and the first save writes GBK after keeping the original as
// peizhi.ini.bak; a line with too few fields stays in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/linux/window_driver.h"

namespace quorvel::test {
namespace {

// The UTF-16 LE form of UTF-8 text, as Notepad's "Unicode" writes it (without its BOM).
std::string utf16le(const std::string& utf8) {
    std::u16string wide;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        char32_t code = byte;
        std::size_t length = 1;
        if (byte >= 0xF0) {
            code = byte & 0x07;
            length = 4;
        } else if (byte >= 0xE0) {
            code = byte & 0x0F;
            length = 3;
        } else if (byte >= 0xC0) {
            code = byte & 0x1F;
            length = 2;
        }
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        if (code >= 0x10000) {
            code -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (code >> 10));
            wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            wide += static_cast<char16_t>(code);
        }
    }
    std::string bytes;
    for (const char16_t unit : wide) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

const std::string kNotepadText = u8(u8"u1|p1|x.3322.org|\r\n张三|密码|y.3322.org|1.2.3.4\r\n");
const std::string kNotepadSaved = std::string("u1|p1|x.3322.org|\r\n") +
                                  "\xD5\xC5\xC8\xFD|\xC3\xDC\xC2\xEB|y.3322.org|1.2.3.4\r\n";
const std::string kChineseNames =
    u8(u8"张三丰|密码|x.3322.org|\r\nli|pw|y.3322.org|1.2.3.4\r\n王五|pw2|z.3322.org\r\n");
const std::string kChineseNamesSaved =
    std::string("\xD5\xC5\xC8\xFD\xB7\xE1|\xC3\xDC\xC2\xEB|x.3322.org|\r\n") +
    "li|pw|y.3322.org|1.2.3.4\r\n" + "\xCD\xF5\xCE\xE5|pw2|z.3322.org|\r\n";
const std::string kAdded = "neu|pw4|new.example.org|\r\n";

struct FileCase {
    const char* name;
    std::string original;
    const char* encoding;  // named by the start's box; nullptr for a GBK file, which has no box
    std::string savedBeforeTheAdded;
};

void PrintTo(const FileCase& fileCase, std::ostream* out) {
    *out << fileCase.name;
}

class EditorFileProcessTest : public DrivenWindowTest,
                              public ::testing::WithParamInterface<FileCase> {};

TEST_P(EditorFileProcessTest, KeepsEveryAccountAndLineAndTheOriginalByteForByte) {
    const FileCase& file = GetParam();
    writeFileBytes(installation_.accountFile(), file.original);
    const std::vector<SeenBox> boxes = startThroughBoxes();
    ASSERT_FALSE(HasFatalFailure());
    const std::string backup = installation_.accountFile() + ".bak";
    // Without a network the start ends with the offline box; a converted file's box comes first.
    ASSERT_EQ(boxes.size(), file.encoding ? 2u : 1u) << session().report();
    if (file.encoding) {
        EXPECT_NE(boxes[0].text.find(backup), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(file.encoding), std::string::npos) << boxes[0].text;
    }
    ASSERT_NO_FATAL_FAILURE(addAccount("neu", "pw4", "new.example.org"));
    ASSERT_NO_FATAL_FAILURE(closeWithEsc());
    EXPECT_EQ(accountFileBytes(), file.savedBeforeTheAdded + kAdded);
    if (file.encoding) {
        EXPECT_EQ(readFileBytes(backup), file.original);
    } else {
        EXPECT_FALSE(std::filesystem::exists(backup));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditorFileProcessTest,
    ::testing::Values(
        FileCase{"Utf16LeWithBom", "\xFF\xFE" + utf16le(kNotepadText), "UTF-16", kNotepadSaved},
        FileCase{"Utf16LeWithoutBom", utf16le(kNotepadText), "UTF-16", kNotepadSaved},
        FileCase{"Utf8WithoutBom", kChineseNames, "UTF-8", kChineseNamesSaved},
        FileCase{"Utf8WithBom", "\xEF\xBB\xBF" + kChineseNames, "UTF-8", kChineseNamesSaved},
        // A line with too few fields is no account, but it stays where it was.
        FileCase{"GbkWithAShortLine",
                 "a|pa|a.example.org|\r\nbroken|line\r\nb|pb|b.example.org|\r\n", nullptr,
                 "a|pa|a.example.org|\r\nbroken|line\r\nb|pb|b.example.org|\r\n"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel::test
