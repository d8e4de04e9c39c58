// The add, delete and clear commands on a plain account list, with the message box seam watched.
#include "ui/editing_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/public_ip.h"
#include "platform/message_box.h"
#include "support/box_recorder.h"
#include "support/memory_account_list.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using test::MemoryAccountList;
using Row = MemoryAccountList::Row;

// Each test gets a fresh fixture, so the list, the recorded boxes and the boxes read start empty
// per test; only the global publicIpText outlives a test, which is why TearDown clears it.
class EditingCommandsTest : public ::testing::Test {
  protected:
    // publicIpText is process-wide state that the add command reads for the status column;
    // clearing it keeps one test's address from reaching the next.
    void TearDown() override { publicIpText.clear(); }

    // Runs the add command on these box texts, recording which boxes it read.
    void add(std::map<EntryBox, Text> texts) {
        // The callback stands for reading one entry box; the order in `read` shows which boxes the
        // command looked at and where its check stopped.
        addAccount(list, [&](EntryBox box) {
            read.push_back(box);
            // `texts` is a copy, and operator[] on a std::map inserts an empty Text for a box not
            // given, so any box left out reads as empty.
            return texts[box];
        });
    }

    // Runs the add command on a complete account whose one box holds the text.
    void addWithOneText(EntryBox box, const Text& text) {
        // Every required box filled and the IP empty, so only the one replaced box can make the
        // add fail.
        std::map<EntryBox, Text> texts{{EntryBox::UserName, "u"},
                                       {EntryBox::Password, "p"},
                                       {EntryBox::Domain, "d"},
                                       {EntryBox::Ip, ""}};
        texts[box] = text;
        add(texts);
    }

    MemoryAccountList list;
    test::BoxRecorder recorder;
    // The message boxes the commands asked for, in order; each test expects either none or exactly
    // one.
    std::vector<MessageBoxRequest>& boxes = recorder.boxes;
    std::vector<EntryBox> read;
};

// The IP column keeps what was typed, and the status column shows the typed IP, else the known
// public address, else nothing.
TEST_F(EditingCommandsTest, AddFillsTheRowAndShowsTheAddressItStandsFor) {
    struct Case {
        const char* name;
        Text publicIp;
        Text ip;
        Row row;
    };
    const Case cases[] = {
        {"IP typed", "203.0.113.9", "192.0.2.1", {"u", "p", "d", "192.0.2.1", "192.0.2.1"}},
        {"no IP, address known", "203.0.113.9", "", {"u", "p", "d", "", "203.0.113.9"}},
        {"no IP, lookup failed", "", "", {"u", "p", "d", "", ""}},
        {"no IP, IPv6 address known", "2001:db8::1", "", {"u", "p", "d", "", "2001:db8::1"}},
    };
    for (const Case& c : cases) {
        // Emptying the list before each case matters: all cases add the same user name and domain,
        // so without it the second case would be refused as an account already listed.
        list.setRows({});
        publicIpText = c.publicIp;
        add({{EntryBox::UserName, "u"},
             {EntryBox::Password, "p"},
             {EntryBox::Domain, "d"},
             {EntryBox::Ip, c.ip}});
        EXPECT_EQ(list.rows(), std::vector<Row>{c.row}) << c.name;
    }
    EXPECT_TRUE(boxes.empty());
}

// The IP is not required, so "no domain" stops after reading three boxes even though no IP was
// given, and "all empty" stops after the user name alone.
TEST_F(EditingCommandsTest, AnEmptyRequiredBoxStopsTheCheckThereWithTheErrorBox) {
    struct Case {
        const char* name;
        std::map<EntryBox, Text> texts;
        std::vector<EntryBox> read;
    };
    const Case cases[] = {
        {"all empty", {}, {EntryBox::UserName}},
        {"no password",
         {{EntryBox::UserName, "u"}, {EntryBox::Domain, "d"}, {EntryBox::Ip, "1.2.3.4"}},
         {EntryBox::UserName, EntryBox::Password}},
        {"no domain",
         {{EntryBox::UserName, "u"}, {EntryBox::Password, "p"}},
         {EntryBox::UserName, EntryBox::Password, EntryBox::Domain}},
    };
    for (const Case& c : cases) {
        boxes.clear();
        read.clear();
        add(c.texts);
        EXPECT_EQ(read, c.read) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, "用户名密码或域名未填写！");
        EXPECT_EQ(boxes[0].title, "请填写完整！");
        EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
    }
    // No case adds a row, since every case misses a required box.
    EXPECT_TRUE(list.rows().empty());
}

// Only empty boxes count as missing; the duplicate box numbers rows from 1 and quotes the listed
// domain, here two spaces.
TEST_F(EditingCommandsTest, SpacesCountAsFilledAndASecondClickIsRefusedAsTheSameAccount) {
    const std::map<EntryBox, Text> texts{
        {EntryBox::UserName, " "}, {EntryBox::Password, "a b"}, {EntryBox::Domain, "  "}};
    add(texts);
    EXPECT_TRUE(boxes.empty());
    add(texts);
    EXPECT_EQ(list.rows(), (std::vector<Row>{{" ", "a b", "  ", "", ""}}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "这个帐号已在列表第 1 行 (  ), 不能重复添加！");
}

// Refused are the separator, bytes below 0x20 and 0x7F, and bytes that do not close a two-byte
// character, as in the last two cases.
TEST_F(EditingCommandsTest, TextsThatTheFileCannotKeepAreRefusedWithTheInformationBox) {
    struct Case {
        const char* name;
        EntryBox box;
        Text text;
    };
    const Case cases[] = {
        {"separator in the user name", EntryBox::UserName, "u|1"},
        {"separator in the password", EntryBox::Password, "ab|cd"},
        {"separator in the domain", EntryBox::Domain, "|"},
        {"separator in the IP", EntryBox::Ip, "1.2.3.4|"},
        {"line break", EntryBox::Password, "pw\r\nnext"},
        {"LF", EntryBox::UserName, "u\n"},
        {"tab", EntryBox::Domain, "d\te"},
        {"byte 0x1F", EntryBox::Ip, "\x1F"},
        {"DEL", EntryBox::Password, "p\x7F"},
        {"separator after a lead byte that has no second byte", EntryBox::Password, "\xB9\x7F|"},
        {"half a character at the end", EntryBox::UserName, "\xD3\xC3\xB9"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        addWithOneText(c.box, c.text);
        EXPECT_TRUE(list.rows().empty()) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, "用户名、密码、域名和IP不能含有“|”或控制字符！");
        EXPECT_EQ(boxes[0].title, "信息：");
        EXPECT_EQ(boxes[0].icon, MessageIcon::Information);
    }
}

// The box quotes only the first character that GBK lacks, in the bytes the front end gave, one
// stray byte included.
TEST_F(EditingCommandsTest, CharactersThatGbkLacksAreRefusedWithABoxNamingTheFirst) {
    struct Case {
        const char* name;
        EntryBox box;
        Text text;
        Text named;
    };
    // As the front ends give them: each character in GB18030, four bytes where GBK lacks it.
    const Case cases[] = {
        {"a won sign in the password", EntryBox::Password, "pass\x81\x36\xB2\x39word",
         "\x81\x36\xB2\x39"},
        {"an emoji in the user name", EntryBox::UserName, "emo\x94\x39\xFC\x36",
         "\x94\x39\xFC\x36"},
        {"Hangul in the domain, the first named", EntryBox::Domain,
         "\x83\x36\x84\x33\x81\x30\xB2\x37.3322.org", "\x83\x36\x84\x33"},
        {"a stray byte in the IP", EntryBox::Ip, "1.2.3.4\x80", "\x80"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        addWithOneText(c.box, c.text);
        EXPECT_TRUE(list.rows().empty()) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        // The named bytes are spliced between the quotes, so the message holds the refused
        // character in its own encoding.
        EXPECT_EQ(boxes[0].text, "“" + c.named +
                                     "”无法保存到帐号文件中 (GBK 编码没有这个字符), "
                                     "请换用其他字符。")
            << c.name;
        EXPECT_EQ(boxes[0].icon, MessageIcon::Information);
    }
}

// With the limit set to the one row already held, insertRow returns -1 as a full control would.
TEST_F(EditingCommandsTest, ARowThatTheListRefusesIsToldOfAndChangesNoOtherRow) {
    list.setRows({{"a", "1", "d", "", "s"}});
    list.rowLimit = 1;
    add({{EntryBox::UserName, "u"}, {EntryBox::Password, "p"}, {EntryBox::Domain, "n"}});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "无法添加帐号: 列表不能再增加行。");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Error);
    // The refused add leaves the existing row and its status exactly as they were.
    EXPECT_EQ(list.rows(), (std::vector<Row>{{"a", "1", "d", "", "s"}}));
}

TEST_F(EditingCommandsTest, TwoByteCharactersWhoseSecondByteIsTheSeparatorAreAccepted) {
    // 0x81 0x7C and 0xD3 0x7C are whole GBK characters; the loader keeps them whole too.
    add({{EntryBox::UserName, "\x81|"},
         {EntryBox::Password, "mi\xD3|ma"},
         {EntryBox::Domain, "用户\x81|.example.net"}});
    EXPECT_TRUE(boxes.empty());
    // The bytes are stored unchanged, each 0x7C kept as the second byte of its character rather
    // than taken as a separator.
    EXPECT_EQ(list.rows(),
              (std::vector<Row>{{"\x81|", "mi\xD3|ma", "用户\x81|.example.net", "", ""}}));
}

// The user name holds a separator and the password is missing; the missing-fields box wins.
TEST_F(EditingCommandsTest, MissingFieldsAreToldBeforeTextsThatDoNotFit) {
    add({{EntryBox::UserName, "a|b"}, {EntryBox::Domain, "d"}});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "请填写完整！");
}

// The checks come in this order, each one's box alone: missing fields, texts the file cannot
// keep, characters GBK lacks, the IP, the account already listed.
TEST_F(EditingCommandsTest, TheFirstCheckThatFailsShowsTheOnlyBox) {
    struct Case {
        const char* name;
        std::map<EntryBox, Text> texts;
        Text box;
    };
    // Every case runs against a list already holding u/p/d, so an account that passes the other
    // checks is refused as listed in row 1.
    const Text listed = "这个帐号已在列表第 1 行 (d), 不能重复添加！";
    const Case cases[] = {
        {"missing password before a bad IP",
         {{EntryBox::UserName, "u"}, {EntryBox::Domain, "d"}, {EntryBox::Ip, "x"}},
         "用户名密码或域名未填写！"},
        {"separator before a bad IP",
         {{EntryBox::UserName, "u|"},
          {EntryBox::Password, "p"},
          {EntryBox::Domain, "d"},
          {EntryBox::Ip, "1.2.3"}},
         "用户名、密码、域名和IP不能含有“|”或控制字符！"},
        {"separator in the IP itself",
         {{EntryBox::UserName, "u"},
          {EntryBox::Password, "p"},
          {EntryBox::Domain, "d"},
          {EntryBox::Ip, "1.2.3.4|"}},
         "用户名、密码、域名和IP不能含有“|”或控制字符！"},
        {"character GBK lacks before a bad IP",
         {{EntryBox::UserName, "u"},
          {EntryBox::Password, "p\x80"},
          {EntryBox::Domain, "d"},
          {EntryBox::Ip, "1.2.3"}},
         "“\x80”无法保存到帐号文件中 (GBK 编码没有这个字符), 请换用其他字符。"},
        {"bad IP before the listed account",
         {{EntryBox::UserName, "u"},
          {EntryBox::Password, "p"},
          {EntryBox::Domain, "d"},
          {EntryBox::Ip, "1.2.3"}},
         "IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！"},
        {"listed account with a good IP",
         {{EntryBox::UserName, "u"},
          {EntryBox::Password, "p"},
          {EntryBox::Domain, "d"},
          {EntryBox::Ip, "1.2.3.4"}},
         listed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the list per case also clears the selection, so each case starts from the same
        // single row.
        list.setRows({{"u", "p", "d", "", ""}});
        boxes.clear();
        add(c.texts);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        // Only the missing-fields box carries the error icon; every later check uses the
        // information icon.
        EXPECT_EQ(boxes[0].icon,
                  c.box == kMissingFieldsMessage ? MessageIcon::Error : MessageIcon::Information);
        // No failing check may add or change a row.
        EXPECT_EQ(list.rows(), (std::vector<Row>{{"u", "p", "d", "", ""}}));
    }
}

// User name and domain are compared without letter case, and the box names the row by its domain
// as stored, not as typed.
TEST_F(EditingCommandsTest, AnAccountListedInAnyLetterCaseIsRefusedUntilItsRowIsDeleted) {
    list.setRows(
        {{"bob", "1", "a.example.net", "", "s"}, {"alice", "2", "Home.Example.NET", "", "s"}});
    add({{EntryBox::UserName, "alice"},
         {EntryBox::Password, "new"},
         {EntryBox::Domain, "home.EXAMPLE.net"},
         {EntryBox::Ip, "192.0.2.9"}});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "这个帐号已在列表第 2 行 (Home.Example.NET), 不能重复添加！");
    EXPECT_EQ(boxes[0].title, "信息：");
    EXPECT_EQ(list.rowCount(), 2);
    // Once its row is deleted, the account may come again.
    list.select(1);
    // Deleting row 2 (index 1) removes alice, and with her the only match, so the same account is
    // accepted afterwards.
    deleteSelectedAccount(list);
    boxes.clear();
    add({{EntryBox::UserName, "alice"},
         {EntryBox::Password, "new"},
         {EntryBox::Domain, "home.EXAMPLE.net"},
         {EntryBox::Ip, "192.0.2.9"}});
    EXPECT_TRUE(boxes.empty());
    // The new row comes after bob, and its status shows the typed IP rather than any public
    // address.
    EXPECT_EQ(list.rows(),
              (std::vector<Row>{{"bob", "1", "a.example.net", "", "s"},
                                {"alice", "new", "home.EXAMPLE.net", "192.0.2.9", "192.0.2.9"}}));
}

// One letter per row: the other columns of each row are left empty.
TEST_F(EditingCommandsTest, DeleteRemovesTheSelectedRowOnly) {
    list.setRows({{"a"}, {"b"}, {"c"}});
    // The selection starts at -1 after setRows, so this delete changes nothing.
    deleteSelectedAccount(list);  // nothing selected
    EXPECT_EQ(list.rowCount(), 3);
    list.select(1);
    deleteSelectedAccount(list);
    EXPECT_EQ(list.rows(), (std::vector<Row>{{"a"}, {"c"}}));
    // The selected row was deleted, so the list drops the selection instead of moving it to the
    // next row.
    EXPECT_EQ(list.selectedRow(), -1);
    // With nothing selected any more, a second delete removes nothing.
    deleteSelectedAccount(list);
    EXPECT_EQ(list.rowCount(), 2);
}

// The run's records live beside the account file as quorvel-state.txt, and clearing removes both
// along with the rows.
TEST_F(EditingCommandsTest, ClearEmptiesTheListAndDeletesTheFileAndTheRunsRecords) {
    test::TempDir dir;
    const std::string file = dir.file("peizhi.ini");
    const std::string records = dir.file("quorvel-state.txt");
    test::writeFileBytes(file, "a|b|c|\r\n");
    test::writeFileBytes(records, "quorvel-state 2\n");
    list.setRows({{"a", "b", "c"}});
    clearAccounts(list, file);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(records));
    // With both files gone, the second clear still shows no box.
    clearAccounts(list, file);  // already gone: no error, no box
    EXPECT_TRUE(boxes.empty());
}

// Removing every write permission makes the file one that the save would not overwrite; clear then
// empties only the list.
TEST_F(EditingCommandsTest, ClearKeepsAReadOnlyFileAsTheSaveDoes) {
    test::TempDir dir;
    const std::string file = dir.file("peizhi.ini");
    test::writeFileBytes(file, "a|b|c|\r\n");
    namespace fs = std::filesystem;
    // Without write permission; on Windows, the read-only attribute.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    test::writeFileBytes(dir.file("quorvel-state.txt"), "quorvel-state 2\n");
    list.setRows({{"a", "b", "c"}});
    clearAccounts(list, file);
    EXPECT_EQ(list.rowCount(), 0);
    // The file's bytes are exactly as written, so clear neither deleted nor rewrote it.
    EXPECT_EQ(test::readFileBytes(file), "a|b|c|\r\n");
    // The accounts stay in the file, and so do the run's records of them.
    EXPECT_TRUE(std::filesystem::exists(dir.file("quorvel-state.txt")));
    EXPECT_TRUE(boxes.empty());
}

// The third argument false says the file was not read completely; its accounts are then not known
// to be all in the list, so file and records are kept.
TEST_F(EditingCommandsTest, ClearKeepsAFileThatWasNotReadCompletely) {
    test::TempDir dir;
    const std::string file = dir.file("peizhi.ini");
    test::writeFileBytes(file, "a|b|c|\r\n");
    test::writeFileBytes(dir.file("quorvel-state.txt"), "quorvel-state 2\n");
    list.setRows({{"a", "b", "c"}});
    clearAccounts(list, file, false);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(test::readFileBytes(file), "a|b|c|\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("quorvel-state.txt")));
}

// loadAccountFile keeps the lines that are not accounts; passing them to clear rewrites the file
// with only those lines, in their order.
TEST_F(EditingCommandsTest, ClearKeepsTheLinesThatWereNoAccounts) {
    test::TempDir dir;
    const std::string file = dir.file("peizhi.ini");
    test::writeFileBytes(file, "# mine\r\na|b|c|\r\nnote\r\n");
    test::writeFileBytes(dir.file("quorvel-state.txt"), "quorvel-state 2\n");
    const AccountFileState state = loadAccountFile(list, file);
    clearAccounts(list, file, true, state.keptLines);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(test::readFileBytes(file), "# mine\r\nnote\r\n");
    // The accounts did leave the file here, so their records go with them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("quorvel-state.txt")));
}

}  // namespace
}  // namespace quorvel
