// The account commands on real files in a folder of the test's own, with a fake terminal: every
// refusal with its message, what the file holds after a change (kept lines and extra fields in
// their places, a converted file and its backup, the owner's permissions), and the list's table.
#include "app/account_commands.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

// The terminal as a test sets it: typed texts pass unchanged but for the byte 0xFF, which no
// terminal's text holds here; the password is given or not; a window holds the file or not.
struct FakeInput final : HeadlessInput {
    // Any typed text holding the byte 0xFF yields no value; the add cases with 0xFF in a user name
    // or password rely on this to reach the refusals for bytes that are no terminal text, and
    // every other text comes back as typed.
    std::optional<Text> programText(const Text& typed) override {
        if (typed.find('\xFF') != Text::npos) {
            return std::nullopt;
        }
        return typed;
    }
    // Records each prompt, so a test can check whether and how often the command asked for a
    // password, then returns the password the test set; a nullopt password means none is read at
    // all.
    std::optional<Text> readPassword(const Text& prompt) override {
        prompts.push_back(prompt);
        return password;
    }
    // Records the path asked about, so a test can see which file the command checks for an open
    // window, and answers with windowOpen.
    bool windowHasAccountFile(const Text& accountFile) override {
        asked.push_back(accountFile);
        return windowOpen;
    }
    // Every successful add writes this password, which is why "s3cret" appears in the expected
    // file contents.
    std::optional<Text> password = Text("s3cret");
    bool windowOpen = false;
    std::vector<Text> prompts;
    std::vector<Text> asked;
};

struct Recorded final : HeadlessOutput {
    void printLine(const Text& line) override { lines.push_back(line); }
    void printError(const Text& line) override { errors.push_back(line); }
    std::vector<Text> lines;
    std::vector<Text> errors;
};

class AccountCommands : public ::testing::Test {
  protected:
    // Builds the CommandLine by hand, without parsing. Output is replaced before each run, so it
    // holds only this run's lines, while input keeps its prompts and asked paths across runs
    // unless a test clears them.
    int run(HeadlessCommand command, std::vector<Text> operands) {
        CommandLine commandLine;
        commandLine.command = command;
        commandLine.operands = std::move(operands);
        output = Recorded{};
        return runAccountCommand(commandLine, settings, output, &input);
    }
    Text file() const { return test::readFileBytes(settings.accountFile); }

    void SetUp() override { settings.accountFile = dir.file("peizhi.ini"); }

    test::TempDir dir;
    HeadlessSettings settings;
    FakeInput input;
    Recorded output;
};

// Fields are user name, password, domain and IP, with each line ending in CR LF; the first
// domain's mixed case lets the duplicate case show that domains match without regard to case.
const char kTwoAccounts[] = "alice|pw1|Home.Example.NET|\r\nbob|pw2|office.example.net|1.2.3.4\r\n";

// Each rule of "添加", and what the command adds to it; the file stays as it was.
TEST_F(AccountCommands, AddRefusesWhatTheWindowRefusesAndSaysWhy) {
    // passwordAsked tells whether the command got as far as the password prompt before refusing.
    struct Case {
        const char* name;
        std::vector<Text> operands;
        std::optional<Text> password;
        Text error;
        bool passwordAsked;
    };
    const Text emoji = "\x94\x39\xFC\x36";  // U+1F600 as GB18030 writes it: GBK lacks it
    // Operands are checked before the prompt, so an empty domain or user name, a "|", a control
    // character or a character GBK lacks in them, a bad IP or an existing account all refuse with
    // no prompt. The password's own faults show only once it has been read.
    const Case cases[] = {
        {"empty domain", {"", "carol"}, "pw", "无法添加: 用户名、密码和域名都不能为空", false},
        {"empty user name",
         {"c.example.net", ""},
         "pw",
         "无法添加: 用户名、密码和域名都不能为空",
         false},
        {"empty password",
         {"c.example.net", "carol"},
         "",
         "无法添加: 用户名、密码和域名都不能为空",
         true},
        {"no password at all",
         {"c.example.net", "carol"},
         std::nullopt,
         "无法添加: 没有读到密码 (标准输入已结束)",
         true},
        {"| in the domain",
         {"c|example.net", "carol"},
         "pw",
         "无法添加: 用户名、密码、域名和IP不能含有“|”或控制字符！",
         false},
        {"| in the password",
         {"c.example.net", "carol"},
         "p|w",
         "无法添加: 用户名、密码、域名和IP不能含有“|”或控制字符！",
         true},
        {"a tab in the user name",
         {"c.example.net", "car\tol"},
         "pw",
         "无法添加: 用户名、密码、域名和IP不能含有“|”或控制字符！",
         false},
        {"DEL in the password",
         {"c.example.net", "carol"},
         "pw\x7F",
         "无法添加: 用户名、密码、域名和IP不能含有“|”或控制字符！",
         true},
        {"a character GBK lacks",
         {"c.example.net", "car" + emoji},
         "pw",
         "无法添加: “" + emoji + "”无法保存到帐号文件中 (GBK 编码没有这个字符), 请换用其他字符。",
         false},
        {"a character GBK lacks in the password",
         {"c.example.net", "carol"},
         "家" + emoji,
         "无法添加: “" + emoji + "”无法保存到帐号文件中 (GBK 编码没有这个字符), 请换用其他字符。",
         true},
        {"a cut IPv4 address",
         {"c.example.net", "carol", "1.2.3"},
         "pw",
         "无法添加: IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！",
         false},
        {"an IPv6 address",
         {"c.example.net", "carol", "::1"},
         "pw",
         "无法添加: IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！",
         false},
        {"the same account in other letter case",
         {"home.example.net", "alice"},
         "pw",
         "无法添加: 帐号 home.example.net alice 已经有了 (第 1 个帐号); 要替换它, 请先用 --remove "
         "删除, 再添加",
         false},
        {"bytes of no text",
         {"c.example.net", "car\xFFol"},
         "pw",
         "第 2 个参数不是终端编码的文字",
         false},
        {"a password of no text",
         {"c.example.net", "carol"},
         "p\xFFw",
         "无法添加: 密码不是终端编码的文字",
         true},
    };
    // The file is rewritten and the prompts cleared for each case because the fixture keeps input
    // across runs; comparing the file with kTwoAccounts afterwards shows that a refusal leaves it
    // byte for byte as it was.
    for (const Case& c : cases) {
        test::writeFileBytes(settings.accountFile, kTwoAccounts);
        input.password = c.password;
        input.prompts.clear();
        EXPECT_EQ(run(HeadlessCommand::Add, c.operands), kExitFailure) << c.name;
        // A refusal gives exactly one error line and nothing on standard output.
        EXPECT_EQ(output.errors, std::vector<Text>{c.error}) << c.name;
        EXPECT_TRUE(output.lines.empty()) << c.name;
        EXPECT_EQ(input.prompts.size(), c.passwordAsked ? 1u : 0u) << c.name;
        EXPECT_EQ(file(), kTwoAccounts) << c.name;
    }
}

TEST_F(AccountCommands, AddAppendsTheAccountKeepingEveryLineInItsPlace) {
    // A comment line before the accounts and one between them, and fields after an IP.
    test::writeFileBytes(settings.accountFile,
                         "# mine\r\nalice|pw1|home.example.net||office pc\r\n;x\r\n"
                         "bob|pw2|office.example.net|1.2.3.4\r\n");
    // The new account is appended after the last line as user|password|domain|IP, while the
    // comment lines, the empty IP and the field after it in alice's row stay as they were.
    EXPECT_EQ(run(HeadlessCommand::Add, {"家.example.net", "用户", "5.6.7.8"}), kExitSuccess);
    EXPECT_EQ(output.lines, std::vector<Text>{"已添加: 家.example.net 用户"});
    EXPECT_TRUE(output.errors.empty());
    EXPECT_EQ(input.prompts, std::vector<Text>{"密码: "});
    EXPECT_EQ(file(),
              "# mine\r\nalice|pw1|home.example.net||office pc\r\n;x\r\n"
              "bob|pw2|office.example.net|1.2.3.4\r\n用户|s3cret|家.example.net|5.6.7.8\r\n");
#ifndef _WIN32
    // The mode is masked with 0777 so that only the permission bits take part in the comparison.
    struct stat info {};
    ASSERT_EQ(::stat(settings.accountFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the passwords are the owner's alone";
#endif
}

// With no file, the add creates one holding only the new line, and an empty IP still leaves its
// closing "|".
TEST_F(AccountCommands, AddMakesTheFileWhenThereIsNone) {
    EXPECT_EQ(run(HeadlessCommand::Add, {"home.example.net", "alice"}), kExitSuccess);
    EXPECT_EQ(file(), "alice|s3cret|home.example.net|\r\n");
}

TEST_F(AccountCommands, AConvertedFileIsSavedInGbkWithItsOriginalKeptBesideIt) {
    // "alice|pw|家.net|" in UTF-16 with its byte-order mark, as Notepad saves "Unicode".
    const std::string utf16(
        "\xFF\xFE"
        "a\0l\0i\0c\0e\0|\0p\0w\0|\0\xB6\x5B.\0n\0e\0t\0|\0\r\0\n\0",
        36);
    // The length 36 is given above because the literal holds zero bytes, at which a char pointer
    // would end; the file starts with the mark FF FE.
    test::writeFileBytes(settings.accountFile, utf16);
    EXPECT_EQ(run(HeadlessCommand::Add, {"b.net", "bob"}), kExitSuccess);
    // After the add, the file holds the converted old account and the new one in GBK, while the
    // ".bak" beside it keeps the UTF-16 bytes unchanged.
    EXPECT_EQ(file(), "alice|pw|家.net|\r\nbob|s3cret|b.net|\r\n");
    EXPECT_EQ(test::readFileBytes(settings.accountFile + ".bak"), utf16);
    EXPECT_EQ(output.lines,
              (std::vector<Text>{"帐号文件 " + settings.accountFile +
                                     " 原是 UTF-16 编码的, 已转换为 GBK; 原文件保留为 " +
                                     settings.accountFile + ".bak",
                                 "已添加: b.net bob"}));
}

// The window saves its own list over the file when it closes: a change made meanwhile would be
// lost, so none is made.
TEST_F(AccountCommands, NothingChangesWhileAWindowHasTheFileOpen) {
    test::writeFileBytes(settings.accountFile, kTwoAccounts);
    // With windowOpen set, both changing commands must refuse with the same message before any
    // prompt and leave the file unchanged.
    input.windowOpen = true;
    const Text refusal = "帐号文件 " + settings.accountFile +
                         " 正在窗口中打开, 窗口关闭时会用它的列表覆盖文件; 请在窗口中修改, "
                         "或关闭窗口后再试";
    EXPECT_EQ(run(HeadlessCommand::Add, {"c.example.net", "carol"}), kExitFailure);
    EXPECT_EQ(output.errors, std::vector<Text>{refusal});
    EXPECT_TRUE(input.prompts.empty());
    EXPECT_EQ(run(HeadlessCommand::Remove, {"office.example.net"}), kExitFailure);
    EXPECT_EQ(output.errors, std::vector<Text>{refusal});
    EXPECT_EQ(file(), kTwoAccounts);
    // The first path asked about is the account file itself; in the read-only-source test below it
    // is the saved file instead.
    EXPECT_EQ(input.asked.front(), settings.accountFile);
    // Reading takes nothing from the window.
    EXPECT_EQ(run(HeadlessCommand::List, {}), kExitSuccess);
}

TEST_F(AccountCommands, RemoveTakesTheRowsOfExactlyOneAccount) {
    // carol has two rows under one domain written in different case, and "# kept" sits between the
    // accounts.
    const char kFile[] =
        "alice|pw1|home.example.net|\r\n# kept\r\nbob|pw2|home.example.net|\r\n"
        "carol|pw3|office.example.net|\r\ncarol|pw4|OFFICE.example.net|1.2.3.4\r\n";
    struct Case {
        const char* name;
        std::vector<Text> operands;
        int code;
        Text printed;  // on the standard output when done, on the standard error when not
        Text after;
    };
    // A domain alone removes all its rows when one user name owns them and is refused when there
    // are several. Domains match without regard to case and user names only exactly, and every
    // refusal leaves kFile as it was.
    const Case cases[] = {
        {"a domain of one user name, in two rows",
         {"Office.Example.net"},
         kExitSuccess,
         "已删除: office.example.net carol",
         "alice|pw1|home.example.net|\r\n# kept\r\nbob|pw2|home.example.net|\r\n"},
        {"a domain of two user names",
         {"home.example.net"},
         kExitFailure,
         "域名 home.example.net 有多个帐号 (用户名: alice, bob), 请指明要删除哪一个: --remove 域名 "
         "用户名",
         kFile},
        {"the domain and a user name",
         {"home.example.net", "bob"},
         kExitSuccess,
         "已删除: home.example.net bob",
         "alice|pw1|home.example.net|\r\n# kept\r\ncarol|pw3|office.example.net|\r\n"
         "carol|pw4|OFFICE.example.net|1.2.3.4\r\n"},
        {"a user name in other letter case",
         {"home.example.net", "Bob"},
         kExitFailure,
         "没有找到帐号: home.example.net Bob",
         kFile},
        {"an unknown domain", {"example.org"}, kExitFailure, "没有找到帐号: example.org", kFile},
    };
    for (const Case& c : cases) {
        test::writeFileBytes(settings.accountFile, kFile);
        EXPECT_EQ(run(HeadlessCommand::Remove, c.operands), c.code) << c.name;
        EXPECT_EQ(c.code == kExitSuccess ? output.lines : output.errors,
                  std::vector<Text>{c.printed})
            << c.name;
        EXPECT_EQ(file(), c.after) << c.name;
        EXPECT_TRUE(input.prompts.empty()) << c.name;
    }
    // With the file gone, a removal fails and must not leave a file with content behind.
    std::remove(settings.accountFile.c_str());
    EXPECT_EQ(run(HeadlessCommand::Remove, {"home.example.net"}), kExitFailure);
    EXPECT_FALSE(test::readFileBytes(settings.accountFile).size() > 0);
}

TEST_F(AccountCommands, ListShowsDomainUserNameAndIpInColumnsAndNeverAPassword) {
    test::writeFileBytes(settings.accountFile,
                         "alice|secret-one|home.example.net|\r\n# kept\r\n"
                         "用户|secret-two|家.net|1.2.3.4|extra\r\n");
    EXPECT_EQ(run(HeadlessCommand::List, {}), kExitSuccess);
    // Padding counts each Chinese character as two columns, so the domain column is 18 wide:
    // "home.example.net" (16) plus two spaces, and "家.net" (6) plus twelve. An empty IP shows as
    // "-", and the extra field and the comment line are left out.
    EXPECT_EQ(output.lines, (std::vector<Text>{
                                "域名              用户名  IP",
                                "home.example.net  alice   -",
                                "家.net            用户    1.2.3.4",
                            }));
    // Both passwords contain "secret", so no listed line may contain that word.
    for (const Text& line : output.lines) {
        EXPECT_EQ(line.find("secret"), Text::npos) << line;
    }
    EXPECT_TRUE(input.prompts.empty());
}

TEST_F(AccountCommands, ListSaysSoWhenThereIsNoAccount) {
    // An empty file, a file of comments only and no file at all (nullptr) must each give the same
    // single line naming the file.
    for (const char* content :
         std::initializer_list<const char*>{"", "# only a comment\r\n", nullptr}) {
        if (content != nullptr) {
            test::writeFileBytes(settings.accountFile, content);
        } else {
            std::remove(settings.accountFile.c_str());
        }
        EXPECT_EQ(run(HeadlessCommand::List, {}), kExitSuccess);
        EXPECT_EQ(output.lines, std::vector<Text>{"没有帐号 (" + settings.accountFile + ")"});
    }
}

// A file that was not read whole holds accounts that a save would lose.
TEST_F(AccountCommands, AFileNotReadWholeIsNeitherListedNorChanged) {
    // The length 33 keeps the zero byte and the account after it; as the encoding tests show, text
    // ends at the first zero byte, so only alice would be seen and any save would drop bob.
    const std::string damaged("alice|pw|a.net|\r\n\0bob|pw|b.net|\r\n", 33);
    test::writeFileBytes(settings.accountFile, damaged);
    for (HeadlessCommand command :
         {HeadlessCommand::List, HeadlessCommand::Add, HeadlessCommand::Remove}) {
        // The same operands go to all three commands, and each must fail with one error naming the
        // file and leave its bytes unchanged; the ASSERT keeps errors[0] from being read when
        // there is none.
        EXPECT_EQ(run(command, {"a.net", "carol"}), kExitFailure);
        ASSERT_EQ(output.errors.size(), 1u);
        EXPECT_TRUE(
            output.errors[0].starts_with("无法读取帐号文件: " + settings.accountFile + " ("))
            << output.errors[0];
        EXPECT_EQ(file(), damaged);
    }
}

// A file beside the program that may not be replaced is read; the change goes where the window
// saves.
TEST_F(AccountCommands, AChangeOfAReadOnlySourceGoesWhereTheWindowSaves) {
    test::writeFileBytes(settings.accountFile, kTwoAccounts);
    // accountFile is the source that is read and savedAccountFile is where changes go; the add
    // leaves the source unchanged and writes its accounts plus the new row to saved.ini.
    settings.savedAccountFile = dir.file("saved.ini");
    EXPECT_EQ(run(HeadlessCommand::Add, {"c.net", "carol"}), kExitSuccess);
    EXPECT_EQ(file(), kTwoAccounts);
    EXPECT_EQ(test::readFileBytes(settings.savedAccountFile),
              std::string(kTwoAccounts) + "carol|s3cret|c.net|\r\n");
    // The open-window check is made for the file that would be written, not for the one read.
    EXPECT_EQ(input.asked.front(), settings.savedAccountFile);
}

TEST_F(AccountCommands, WithoutAPlaceForTheFilesNothingIsAsked) {
    // A non-empty filesProblem is printed as the only error, and the command fails before
    // prompting or asking about a window.
    settings.filesProblem = "无法创建文件夹 /nowhere";
    EXPECT_EQ(run(HeadlessCommand::Add, {"c.net", "carol"}), kExitFailure);
    EXPECT_EQ(output.errors, std::vector<Text>{"无法创建文件夹 /nowhere"});
    EXPECT_TRUE(input.prompts.empty());
    EXPECT_TRUE(input.asked.empty());
}

}  // namespace
}  // namespace quorvel
