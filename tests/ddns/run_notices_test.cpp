// What a run tells the user: the changes between the records before and after it, and the notice
// made of them, in tables of records as runs leave them.
#include "ddns/run_notices.h"

#include <gtest/gtest.h>

#include "support/recording_notifier.h"

namespace quorvel {
namespace {

// A fixed clock keeps the records the same on every run; kEarlier is an hour before, so a renewal
// differs from its earlier record only in time.
constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kEarlier = kNow - 3600;

// Each key below differs from kHome in one argument, so the cases can show which differences make
// another account. A new password or another user does, and another letter case of the domain does
// not.
const AccountKey kHome = accountKeyOf("zhang", "pw", "home.example.net", "");
const AccountKey kHomeNewPassword = accountKeyOf("zhang", "pw2", "home.example.net", "");
const AccountKey kHomeOtherUser = accountKeyOf("li", "pw", "home.example.net", "");
const AccountKey kHomeUpperCase = accountKeyOf("zhang", "pw", "HOME.Example.NET", "");
const AccountKey kShop = accountKeyOf("wang", "pw", "商店.example.org", "");
const AccountKey kV6 = accountKeyOf("zhao", "pw", "v6.example.org", "2001:db8::1");

// Each helper fills only the field its kind uses. A confirmed record holds an address and an empty
// cause; held and paused records hold a cause and an empty address.
AccountRecord confirmed(const AccountKey& key, Text address, std::int64_t time = kNow) {
    return {key, RecordKind::Confirmed, std::move(address), "", time};
}
AccountRecord held(const AccountKey& key, Text cause, std::int64_t time = kNow) {
    return {key, RecordKind::Held, "", std::move(cause), time};
}
AccountRecord paused(const AccountKey& key, Text cause, std::int64_t time = kNow) {
    return {key, RecordKind::Paused, "", std::move(cause), time};
}

// Changes are built as domain, kind, cause, new address, earlier address.
AccountChange heldChange(Text domain, Text cause) {
    return {std::move(domain), AccountChangeKind::Held, std::move(cause), "", ""};
}
AccountChange pausedChange(Text domain, Text cause) {
    return {std::move(domain), AccountChangeKind::Paused, std::move(cause), "", ""};
}
// An empty earlier address is what a first confirmation produces, with nothing known before it.
AccountChange movedChange(Text domain, Text address, Text before = "") {
    return {std::move(domain), AccountChangeKind::Moved, "", std::move(address), std::move(before)};
}
AccountChange recoveredChange(Text domain, Text address) {
    return {std::move(domain), AccountChangeKind::Recovered, "", std::move(address), ""};
}

const Text kBadauth = "badauth: 用户名或密码错误";
const Text kNohost = "nohost: 域名不存在或不属于该用户";
const Text kFault = "911: 服务商故障或维护中";
const Text kBusy = "HTTP 503";

// One row: the records before a run, those after it, and the changes expected in that order.
struct ChangesCase {
    const char* name;
    UpdateState before;
    UpdateState after;
    std::vector<AccountChange> changes;
};

// A change is told only when an account's kind changes, when its cause changes while held or
// paused, or when a known address is replaced by another one. An address that only appears or
// disappears, or a renewal, is not told. A first confirmation with no address is not told either.
// Held or paused followed by confirmed is a recovery even without an address.
TEST(RunNotices, EachChangeOfARecordIsToldOnceAndARenewalOrARepeatIsNot) {
    // Removed accounts are not told. Of two records with one key, only the first counts. Held and
    // paused changes come first, then the rest, each group in the order of the records after the
    // run.
    const ChangesCase cases[] = {
        {"nothing before nor after", {}, {}, {}},
        {"a first confirmation",
         {},
         {confirmed(kHome, "192.0.2.1")},
         {movedChange("home.example.net", "192.0.2.1")}},
        {"a first confirmation without a known address", {}, {confirmed(kHome, "")}, {}},
        {"a renewal of the same address",
         {confirmed(kHome, "192.0.2.1", kEarlier)},
         {confirmed(kHome, "192.0.2.1")},
         {}},
        {"a new address",
         {confirmed(kHome, "192.0.2.1", kEarlier)},
         {confirmed(kHome, "198.51.100.7")},
         {movedChange("home.example.net", "198.51.100.7", "192.0.2.1")}},
        {"an address known only now",
         {confirmed(kHome, "", kEarlier)},
         {confirmed(kHome, "192.0.2.1")},
         {}},
        {"an address known no more",
         {confirmed(kHome, "192.0.2.1", kEarlier)},
         {confirmed(kHome, "")},
         {}},
        {"a confirmed account refused",
         {confirmed(kHome, "192.0.2.1", kEarlier)},
         {held(kHome, kBadauth)},
         {heldChange("home.example.net", kBadauth)}},
        {"a new account refused at once",
         {},
         {held(kShop, kNohost)},
         {heldChange("商店.example.org", kNohost)}},
        {"still held, sent again and refused alike",
         {held(kHome, kBadauth, kEarlier)},
         {held(kHome, kBadauth)},
         {}},
        {"held for another cause",
         {held(kHome, kBadauth, kEarlier)},
         {held(kHome, kNohost)},
         {heldChange("home.example.net", kNohost)}},
        {"the account changed by its user and refused again",
         {held(kHome, kBadauth, kEarlier)},
         {held(kHomeNewPassword, kBadauth)},
         {heldChange("home.example.net", kBadauth)}},
        {"a fault again after the pause",
         {paused(kV6, kFault, kEarlier)},
         {paused(kV6, kFault)},
         {}},
        {"a fault of another kind",
         {paused(kV6, kFault, kEarlier)},
         {paused(kV6, kBusy)},
         {pausedChange("v6.example.org", kBusy)}},
        {"a refusal after a fault",
         {paused(kHome, kFault, kEarlier)},
         {held(kHome, kBadauth)},
         {heldChange("home.example.net", kBadauth)}},
        {"a fault after a refusal",
         {held(kHome, kBadauth, kEarlier)},
         {paused(kHome, kFault)},
         {pausedChange("home.example.net", kFault)}},
        {"held, then confirmed",
         {held(kHome, kBadauth, kEarlier)},
         {confirmed(kHome, "192.0.2.1")},
         {recoveredChange("home.example.net", "192.0.2.1")}},
        {"paused, then confirmed without a known address",
         {paused(kV6, kFault, kEarlier)},
         {confirmed(kV6, "")},
         {recoveredChange("v6.example.org", "")}},
        {"an account removed",
         {held(kHome, kBadauth, kEarlier), confirmed(kShop, "192.0.2.9")},
         {confirmed(kShop, "192.0.2.9")},
         {}},
        {"the domain in other letter cases is the same account",
         {confirmed(kHomeUpperCase, "192.0.2.1", kEarlier)},
         {confirmed(kHome, "192.0.2.1")},
         {}},
        {"another user of the same domain is another account",
         {held(kHome, kBadauth, kEarlier)},
         {held(kHome, kBadauth), held(kHomeOtherUser, kBadauth)},
         {heldChange("home.example.net", kBadauth)}},
        {"two records of one account are told once, by the first",
         {},
         {held(kHome, kBadauth), confirmed(kHome, "192.0.2.1")},
         {heldChange("home.example.net", kBadauth)}},
        {"the failing accounts first, each group in the records' order",
         {held(kShop, kBadauth, kEarlier), confirmed(kV6, "2001:db8::1", kEarlier)},
         {confirmed(kShop, "192.0.2.9"), held(kHome, kBadauth), confirmed(kV6, "2001:db8::2"),
          paused(kHomeOtherUser, kFault)},
         {heldChange("home.example.net", kBadauth), pausedChange("home.example.net", kFault),
          recoveredChange("商店.example.org", "192.0.2.9"),
          movedChange("v6.example.org", "2001:db8::2", "2001:db8::1")}},
    };
    for (const ChangesCase& c : cases) {
        // The vectors are compared whole, so the order of the changes matters too; the case name
        // marks which row failed.
        EXPECT_EQ(accountChanges(c.before, c.after), c.changes) << c.name;
    }
}

struct NoticeCase {
    const char* name;
    std::vector<AccountChange> changes;
    DesktopNotice notice;
};

// A single change gives its domain and state as the summary, and its cause with the next step, or
// its address, as the body. Several changes give a count for each kind present, in the order held,
// paused, moved, recovered, and one body line per change.
TEST(RunNotices, OneChangeIsToldByItselfAndManyInOneSummary) {
    // At most five lines are named; the rest are counted on a last line, so seven changes give
    // five lines plus the count of 2. The last field is true when any change is held or paused.
    const NoticeCase cases[] = {
        {"held",
         {heldChange("home.example.net", kBadauth)},
         {"home.example.net 已暂停", "badauth: 用户名或密码错误; 修改该帐号或用 --force 后再发送",
          true}},
        {"paused",
         {pausedChange("商店.example.org", kFault)},
         {"商店.example.org 暂缓", "911: 服务商故障或维护中; 30 分钟后再发送", true}},
        {"a first address",
         {movedChange("home.example.net", "192.0.2.1")},
         {"home.example.net 更新成功", "IP 为 192.0.2.1", false}},
        {"a new address",
         {movedChange("v6.example.org", "2001:db8::2", "2001:db8::1")},
         {"v6.example.org 更新成功", "IP 由 2001:db8::1 改为 2001:db8::2", false}},
        {"recovered",
         {recoveredChange("home.example.net", "192.0.2.1")},
         {"home.example.net 恢复正常", "更新成功, IP 为 192.0.2.1", false}},
        {"recovered without a known address",
         {recoveredChange("home.example.net", "")},
         {"home.example.net 恢复正常", "更新成功", false}},
        {"two that moved",
         {movedChange("a.example.net", "192.0.2.1"),
          movedChange("b.example.net", "192.0.2.2", "192.0.2.1")},
         {"2 个帐号更新成功",
          "a.example.net 更新成功, IP 为 192.0.2.1\n"
          "b.example.net 更新成功, IP 由 192.0.2.1 改为 192.0.2.2",
          false}},
        {"one of each kind",
         {heldChange("a.example.net", kBadauth), pausedChange("b.example.net", kBusy),
          movedChange("c.example.net", "192.0.2.3"), recoveredChange("d.example.net", "")},
         {"1 个帐号已暂停, 1 个帐号暂缓, 1 个帐号更新成功, 1 个帐号恢复正常",
          "a.example.net 已暂停 (badauth: 用户名或密码错误)\n"
          "b.example.net 暂缓 (HTTP 503)\n"
          "c.example.net 更新成功, IP 为 192.0.2.3\n"
          "d.example.net 恢复正常",
          true}},
        {"more than are named",
         {heldChange("a.example.net", kNohost), heldChange("b.example.net", kNohost),
          heldChange("c.example.net", kNohost), heldChange("d.example.net", kNohost),
          heldChange("e.example.net", kNohost), heldChange("f.example.net", kNohost),
          movedChange("g.example.net", "192.0.2.7")},
         {"6 个帐号已暂停, 1 个帐号更新成功",
          "a.example.net 已暂停 (nohost: 域名不存在或不属于该用户)\n"
          "b.example.net 已暂停 (nohost: 域名不存在或不属于该用户)\n"
          "c.example.net 已暂停 (nohost: 域名不存在或不属于该用户)\n"
          "d.example.net 已暂停 (nohost: 域名不存在或不属于该用户)\n"
          "e.example.net 已暂停 (nohost: 域名不存在或不属于该用户)\n"
          "另有 2 个帐号",
          true}},
    };
    for (const NoticeCase& c : cases) {
        EXPECT_EQ(noticeOf(c.changes), c.notice) << c.name;
    }
    // No changes make no notice, not an empty one.
    EXPECT_EQ(noticeOf({}), std::nullopt);
}

// Every change kind is checked both alone and in the summary of all four, so each text form passes
// through findNonGbkCharacter, where npos means none was found.
TEST(RunNotices, EveryTextIsGbk) {
    const std::vector<AccountChange> all{heldChange("商店.example.org", kBadauth),
                                         pausedChange("b.example.net", kBusy),
                                         movedChange("c.example.net", "192.0.2.3", "192.0.2.1"),
                                         recoveredChange("d.example.net", "192.0.2.4")};
    std::vector<std::vector<AccountChange>> lists{all};
    for (const AccountChange& change : all) {
        lists.push_back({change});
    }
    for (const auto& changes : lists) {
        const std::optional<DesktopNotice> notice = noticeOf(changes);
        ASSERT_TRUE(notice);
        EXPECT_EQ(findNonGbkCharacter(notice->summary), Text::npos) << notice->summary;
        EXPECT_EQ(findNonGbkCharacter(notice->body), Text::npos) << notice->body;
    }
}

// tellRunChanges shows at most one notice and returns whether it showed one.
TEST(RunNotices, ARunThatChangedSomethingShowsOneNoticeAndOneThatDidNotShowsNone) {
    const UpdateState before{confirmed(kHome, "192.0.2.1", kEarlier), held(kShop, kNohost)};
    // The same recorder serves both calls, so the size of 1 below also shows that the first call
    // added nothing.
    test::RecordingNotifier desktop;
    // The same records renewed: nothing.
    EXPECT_FALSE(
        tellRunChanges(desktop, before, {confirmed(kHome, "192.0.2.1"), held(kShop, kNohost)}));
    EXPECT_TRUE(desktop.shown.empty());
    // A new address and a recovery: one summary.
    EXPECT_TRUE(tellRunChanges(desktop, before,
                               {confirmed(kHome, "192.0.2.2"), confirmed(kShop, "192.0.2.2")}));
    ASSERT_EQ(desktop.shown.size(), 1u);
    EXPECT_EQ(desktop.shown[0].summary, "1 个帐号更新成功, 1 个帐号恢复正常");
    // Not failing, since neither change is held or paused.
    EXPECT_FALSE(desktop.shown[0].failing);
}

}  // namespace
}  // namespace quorvel
