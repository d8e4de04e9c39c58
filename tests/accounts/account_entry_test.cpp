// The add command's checks on their own: which IP texts an update may send, which row already holds
// an account, and the box that names it.
#include "accounts/account_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_account_list.h"

namespace quorvel {
namespace {

// The IP goes into the update's query as it stands: only a dotted IPv4 address, or nothing.
TEST(AccountEntry, AnIpIsAcceptedOnlyEmptyOrAsADottedIpv4Address) {
    struct Case {
        const char* ip;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},
        {"1.2.3.4", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"192.168.1.20", true},  // a private address is the user's to choose
        {"01.2.3.4", false},     // a leading zero reads as octal elsewhere
        {"1.2.3.010", false},
        {" 1.2.3.4", false},  // nothing is trimmed, as in the other boxes
        {"1.2.3.4 ", false},
        {"1.2. 3.4", false},
        {" ", false},
        {"256.1.1.1", false},
        {"1.2.3.256", false},
        {"1.2.3", false},
        {"1.2.3.4.", false},
        {".1.2.3.4", false},
        {"1..3.4", false},
        {"1.2.3.4.5", false},
        {"1.2.3.4/24", false},
        {"0x1.2.3.4", false},
        {"+1.2.3.4", false},
        {"not-an-ip!!", false},
        {"2001:db8::1", false},
        {"2001:db8::1234:", false},  // an IPv6 address cut to the box's 15 characters
        {"::ffff:1.2.3.4", false},
        {"::1", false},
        {"\xA3\xB1.\xA3\xB2.\xA3\xB3.\xA3\xB4", false},  // full-width digits
        {"\x81\x7C", false},  // a whole character that the file keeps, still no address
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isAcceptedIp(c.ip), c.accepted) << "IP [" << c.ip << "]";
    }
}

// One account is a domain, in any letter case, with one user name: a second row of it would be
// sent right after the first.
TEST(AccountEntry, FindsTheFirstRowOfTheSameDomainInAnyCaseAndTheSameUserName) {
    test::MemoryAccountList list;
    list.setRows({{"alice", "1", "Home.Example.NET", "", "s"},
                  {"bob", "2", "office.example.net", "192.0.2.1", "s"},
                  {"alice", "3", "office.example.net", "", "s"},
                  {"alice", "4", "OFFICE.example.net", "", "s"},
                  {"用户", "5", "用户.example.net", "", "s"}});
    struct Case {
        const char* name;
        Text userName;
        Text domain;
        int row;
    };
    const Case cases[] = {
        {"same letters", "alice", "Home.Example.NET", 0},
        {"domain in other letter case", "alice", "home.example.NET", 0},
        {"the first of two rows", "alice", "office.EXAMPLE.net", 2},
        {"two-byte characters", "用户", "用户.Example.net", 4},
        {"user name in other letter case", "Alice", "home.example.net", -1},
        {"user name with a blank", "alice ", "home.example.net", -1},
        {"domain with a blank", "alice", "home.example.net ", -1},
        {"domain with a dot more", "bob", "office.example.net.", -1},
        {"another user's domain", "bob", "home.example.net", -1},
        {"empty texts", "", "", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findAccount(list, c.userName, c.domain), c.row) << c.name;
    }
    test::MemoryAccountList empty;
    EXPECT_EQ(findAccount(empty, "alice", "home.example.net"), -1);
}

TEST(AccountEntry, TheBoxNamesTheRowFromOneAndItsDomainByItsStart) {
    EXPECT_EQ(duplicateAccountMessage(1, "Home.Example.NET"),
              "这个帐号已在列表第 1 行 (Home.Example.NET), 不能重复添加！");
    EXPECT_EQ(duplicateAccountMessage(100000, "域名.example.net"),
              "这个帐号已在列表第 100000 行 (域名.example.net), 不能重复添加！");
    // 64 characters are named whole; a longer domain ends in "…".
    const Text exact = Text(52, 'a') + ".example.net";
    EXPECT_EQ(duplicateAccountMessage(2, exact),
              "这个帐号已在列表第 2 行 (" + exact + "), 不能重复添加！");
    EXPECT_EQ(duplicateAccountMessage(3, Text(60, 'b') + "域名域名域名"),
              "这个帐号已在列表第 3 行 (" + Text(60, 'b') + "域名域名…), 不能重复添加！");
    // A domain loaded from a file may hold bytes that GBK lacks: the box shows them replaced.
    EXPECT_EQ(duplicateAccountMessage(4, "x\x80.example.net"), "这个帐号已在列表第 4 行 (x" +
                                                                   Text(kReplacementCharacter) +
                                                                   ".example.net), 不能重复添加！");
}

}  // namespace
}  // namespace quorvel
