// peizhi.ini as a user meets it on Windows, with the whole program as a process: files that
// Windows editors write, lines that hold no account, bytes that GBK lacks, a file that cannot be
// read at the start, and saves that fail at the close, asked about or reported on standard error.
#include "accounts/account_file.h"
#include "app/windows/account_lines.h"
#include "app/windows/process_harness.h"
#include "platform/file_system.h"
#include "support/windows/internet_through_proxy.h"
#include "ui/account_file_messages.h"

namespace quorvel::test {
namespace {

// The probe page and the IP echo; no update is sent in these tests.
// The accounts of the editor's file in GBK, as the close writes them.
const std::string kFileAccounts =
    "张三丰|密码|x.3322.org|\r\nli|pw|y.3322.org|1.2.3.4\r\n王五|pw2|z.3322.org|\r\n";

std::string utf16File() {
    const std::u16string text =
        u"\xFEFF张三丰|密码|x.3322.org|\r\nli|pw|y.3322.org|1.2.3.4\r\n王五|pw2|z.3322.org\r\n";
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string utf8File() {
    const std::u8string text =
        u8"张三丰|密码|x.3322.org|\r\nli|pw|y.3322.org|1.2.3.4\r\n王五|pw2|z.3322.org\r\n";
    return std::string(text.begin(), text.end());
}

struct FileCase {
    const char* name;
    std::string file;
    std::optional<FileEncoding> converted;  // the start's box says the file will be converted
    int rows;
    std::string saved;  // after an account was added and the window closed with Esc
};

void PrintTo(const FileCase& file, std::ostream* out) {
    *out << file.name;
}

class AccountFileProcessTest : public testing::TestWithParam<FileCase> {};

TEST_P(AccountFileProcessTest, AStartAnAddAndACloseKeepEveryAccountAndEveryByte) {
    const FileCase& c = GetParam();
    Installation installation;
    writeFileBytes(installation.accountFile(), c.file);
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    ASSERT_TRUE(program.started()) << program.whyNotStarted();
    const std::string backup = installation.accountFile() + ".bak";
    if (c.converted) {
        const HWND box = program.shownMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box),
                  conversionMessage(installation.accountFile(), *c.converted, backup));
        pressOk(box);
    }
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(program.messageBox(), nullptr);
    const HWND list = findControl(main, "超级列表框1");
    ASSERT_EQ(rowCount(list), c.rows);
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(list) == c.rows + 1; }));
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), c.saved);
    const bool backupKept = ::GetFileAttributesA(backup.c_str()) != INVALID_FILE_ATTRIBUTES;
    ASSERT_EQ(backupKept, c.converted.has_value());
    if (backupKept) {
        EXPECT_EQ(readFileBytes(backup), c.file) << "the original, byte for byte";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AccountFileProcessTest,
    testing::Values(
        FileCase{"Utf16WithBom", utf16File(), FileEncoding::Utf16, 3, kFileAccounts + kAdded},
        FileCase{"Utf8", utf8File(), FileEncoding::Utf8, 3, kFileAccounts + kAdded},
        FileCase{"ALineOfTooFewFieldsStaysInItsPlace", "a|b|c|\r\nonly|two\r\nx|y|z|\r\n",
                 std::nullopt, 2, "a|b|c|\r\nonly|two\r\nx|y|z|\r\n" + kAdded},
        FileCase{"AStrayByteIsSavedBack", "u1|p1|d1|\xB9\r\n", std::nullopt, 1,
                 "u1|p1|d1|\xB9\r\n" + kAdded},
        FileCase{"AFourByteSequenceIsSavedBack", "u\x81\x30\x84\x36|p|d|\r\n", std::nullopt, 1,
                 "u\x81\x30\x84\x36|p|d|\r\n" + kAdded}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(AccountFileProcess, ACellWithBytesGbkLacksShowsTheReplacementCharacter) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "u1|p1|d1|\xB9\r\nu\x81\x30\x84\x36|p|d|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    Program program(installation, internet.hostPort());
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    const HWND list = findControl(main, "超级列表框1");
    EXPECT_EQ(program.shownCell(list, 0, 3), L"\xFFFD");
    EXPECT_EQ(program.shownCell(list, 1, 0), L"u\xFFFD");
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
}

TEST(AccountFileProcess, AFileHeldOpenByAnotherProgramAtTheStartIsToldOfAndNotReplaced) {
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|pass|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet);
    // Another program holds the file open for reading and shares it with nobody.
    HANDLE holder = ::CreateFileA(installation.accountFile().c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Program program(installation, internet.hostPort());
    const HWND box = program.shownMessageBox();
    // The system's words for a file that another program keeps others from reading.
    const Text reason = readWholeFile(installation.accountFile()).systemReason;
    ::CloseHandle(holder);  // the file could be replaced from now on
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(boxText(box), unreadFileMessage(installation.accountFile(), reason));
    pressOk(box);
    const HWND main = program.shownMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(rowCount(findControl(main, "超级列表框1")), 0);
    addAccount(main, "neu", "pw", "new.example.net");
    ASSERT_TRUE(waitFor([&] { return rowCount(findControl(main, "超级列表框1")) == 1; }));
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(readFileBytes(installation.accountFile()), "user|pass|home.example.net|\r\n");
}

}  // namespace
}  // namespace quorvel::test
