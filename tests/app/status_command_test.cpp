// "quorvel --status": the line that each record state gives an account, in the time zone given,
// its exit code, and that it neither sends a request nor writes a file.
#include "app/status_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "app/headless_fixture.h"

namespace quorvel {
namespace {

using test::kDay;
using test::kMinute;
using test::kStartTime;

// Times are in seconds, as the expectations of localTimeText show: kStartTime + 59 still falls in
// the first minute.
constexpr std::int64_t kHour = 60 * kMinute;

// Cells in the order user, password, domain, IP; the office row leaves its IP cell empty, and
// status lines print domain then user.
const std::string kHomeRow = "zhang|pw1|home.example.net|192.0.2.10\r\n";
const std::string kOfficeRow = "li|pw2|office.example.org|\r\n";
const AccountKey kHome = accountKeyOf("zhang", "pw1", "home.example.net", "192.0.2.10");
const AccountKey kOffice = accountKeyOf("li", "pw2", "office.example.org", "");

// A confirmation at kStartTime for the given address and with no cause; held and paused carry a
// cause and no address instead.
AccountRecord confirmed(const AccountKey& account, const Text& address) {
    return {account, RecordKind::Confirmed, address, "", kStartTime};
}

AccountRecord held(const AccountKey& account, const Text& cause) {
    return {account, RecordKind::Held, "", cause, kStartTime};
}

AccountRecord paused(const AccountKey& account, const Text& cause) {
    return {account, RecordKind::Paused, "", cause, kStartTime};
}

// Beijing time, as a user in China sees the clock.
std::int64_t eightHoursEast(std::int64_t) {
    // The moment is ignored: one offset for every time, unlike the summer-time case below.
    return 8 * kHour;
}

class StatusCommand : public test::HeadlessFixture {
  protected:
    // The user names are shown, the passwords never.
    void SetUp() override { writeAccounts(kHomeRow + kOfficeRow, {"pw1", "pw2"}); }

    // Copies the fixture's settings, swaps in the function that maps a moment to its offset from
    // UTC, and runs the status command with them, returning its exit code.
    int status(std::function<std::int64_t(std::int64_t)> offset = eightHoursEast) {
        HeadlessSettings local = settings();
        local.localOffset = std::move(offset);
        return run({"--status"}, local);
    }
};

// kStartTime is 2026-12-01 00:00 UTC; seconds are cut, not rounded, so +59 seconds at +8 hours
// still reads 08:00, -5 hours steps back into November and 31 days less a second is the last
// minute of December.
TEST(LocalTimeText, ShowsTheMomentInTheZoneGiven) {
    EXPECT_EQ(localTimeText(kStartTime, 0), "2026-12-01 00:00");
    EXPECT_EQ(localTimeText(kStartTime + 59, 8 * kHour), "2026-12-01 08:00");
    EXPECT_EQ(localTimeText(kStartTime, -5 * kHour), "2026-11-30 19:00");
    EXPECT_EQ(localTimeText(kStartTime + 31 * kDay - 1, 0), "2026-12-31 23:59");
    EXPECT_EQ(localTimeText(951782400, 0), "2000-02-29 00:00");
    EXPECT_EQ(localTimeText(0, -kHour), "1969-12-31 23:00");
}

TEST_F(StatusCommand, EachRecordStateHasItsLineAndOnlyCurrentConfirmationsSucceed) {
    const Text kBadauth = "badauth: 用户名或密码错误";
    const Text k911 = "911: 服务商故障或维护中";
    // Only a confirmation under the current key, under 25 days old and not in the future, exits 0.
    // A pause ends 30 minutes after its record: 08:30 at +8 hours, and at 30 minutes it already
    // counts as over. In the summer-time case that end, kStartTime + 30 minutes, lies past the
    // switch at 15 minutes, so it takes the one-hour offset and reads 01:30.
    const struct {
        const char* name;
        std::string row;
        std::vector<AccountRecord> records;
        std::int64_t later;  // from the record's time to the look
        std::function<std::int64_t(std::int64_t)> offset;
        Text line;
        int exitCode;
    } cases[] = {
        {"never sent", kHomeRow, {}, kMinute, eightHoursEast, "home.example.net zhang 未发送", 1},
        {"confirmed for its IP cell",
         kHomeRow,
         {confirmed(kHome, "192.0.2.10")},
         kHour,
         eightHoursEast,
         "home.example.net zhang 已确认 192.0.2.10 (2026-12-01 08:00)",
         0},
        {"confirmed without an IP cell",
         kOfficeRow,
         {confirmed(kOffice, "203.0.113.7")},
         kHour,
         eightHoursEast,
         "office.example.org li 已确认 203.0.113.7 (2026-12-01 08:00)",
         0},
        {"confirmed, west of Greenwich",
         kOfficeRow,
         {confirmed(kOffice, "203.0.113.7")},
         kHour,
         [](std::int64_t) { return -5 * kHour; },
         "office.example.org li 已确认 203.0.113.7 (2026-11-30 19:00)",
         0},
        {"confirmed by the provider's word only",
         kOfficeRow,
         {confirmed(kOffice, "")},
         kHour,
         eightHoursEast,
         "office.example.org li 已确认 (2026-12-01 08:00)",
         0},
        {"confirmed for the IP cell before the user changed it",
         kHomeRow,
         {confirmed(accountKeyOf("zhang", "pw1", "home.example.net", "192.0.2.9"), "192.0.2.9")},
         kHour,
         eightHoursEast,
         "home.example.net zhang 未发送 (帐号改动后)",
         1},
        {"confirmed before the password changed",
         kHomeRow,
         {confirmed(accountKeyOf("zhang", "old", "home.example.net", "192.0.2.10"), "192.0.2.10")},
         kHour,
         eightHoursEast,
         "home.example.net zhang 未发送 (帐号改动后)",
         1},
        {"confirmed 25 days ago",
         kHomeRow,
         {confirmed(kHome, "192.0.2.10")},
         25 * kDay,
         eightHoursEast,
         "home.example.net zhang 已确认 192.0.2.10 (2026-12-01 08:00) (已超过 25 天, "
         "下次运行将发送)",
         1},
        {"confirmed in the future (a clock set back)",
         kHomeRow,
         {confirmed(kHome, "192.0.2.10")},
         -kHour,
         eightHoursEast,
         "home.example.net zhang 已确认 192.0.2.10 (2026-12-01 08:00) (时间在将来, 下次运行将发送)",
         1},
        {"held",
         kHomeRow,
         {held(kHome, kBadauth)},
         30 * kDay,
         eightHoursEast,
         "home.example.net zhang 已暂停 (" + kBadauth +
             "; 2026-12-01 08:00 起; 修改该帐号或用 --force 后再发送)",
         1},
        {"paused",
         kHomeRow,
         {paused(kHome, k911)},
         10 * kMinute,
         eightHoursEast,
         "home.example.net zhang 暂缓到 2026-12-01 08:30 (" + k911 + ")",
         1},
        // Each time in the offset of its own moment: summer time ends between the two.
        {"paused across the end of summer time",
         kHomeRow,
         {paused(kHome, k911)},
         10 * kMinute,
         [](std::int64_t moment) { return moment < kStartTime + 15 * kMinute ? 2 * kHour : kHour; },
         "home.example.net zhang 暂缓到 2026-12-01 01:30 (" + k911 + ")",
         1},
        {"a pause that is over",
         kHomeRow,
         {paused(kHome, k911)},
         30 * kMinute,
         eightHoursEast,
         "home.example.net zhang 暂缓已结束 (" + k911 + "; 2026-12-01 08:00; 下次运行将发送)",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the account file and drops the state file, so nothing from the case
        // before carries over.
        writeAccounts(c.row, {"pw1", "pw2"});
        std::filesystem::remove(stateFile());
        // No records means no state file at all, which is how the never-sent case is set up.
        if (!c.records.empty()) {
            ASSERT_TRUE(writeUpdateState(stateFile(), c.records));
        }
        const std::string before = test::readFileBytes(stateFile());
        // The look comes c.later after the records' kStartTime; a negative value puts the record
        // in the future.
        now_ = kStartTime + c.later;
        EXPECT_EQ(status(c.offset), c.exitCode);
        EXPECT_EQ(output_.lines, std::vector<Text>{c.line});
        EXPECT_TRUE(output_.errors.empty());
        EXPECT_TRUE(requestLines_.empty());
        // Nothing written: the state file is as it was, and none is made.
        EXPECT_EQ(test::readFileBytes(stateFile()), before);
        EXPECT_EQ(std::filesystem::exists(stateFile()), !c.records.empty());
    }
}

TEST_F(StatusCommand, EveryAccountMustBeCurrentForSuccessAndARowALaterOneStandsForIsSaidSo) {
    ASSERT_TRUE(writeUpdateState(stateFile(), {confirmed(kHome, "192.0.2.10")}));
    now_ = kStartTime + kHour;
    // Only the home account is confirmed, so the unsent office account alone makes the command
    // fail.
    EXPECT_EQ(status(), kExitFailure);
    EXPECT_EQ(output_.lines,
              (std::vector<Text>{"home.example.net zhang 已确认 192.0.2.10 (2026-12-01 08:00)",
                                 "office.example.org li 未发送"}));
    ASSERT_TRUE(
        writeUpdateState(stateFile(), {confirmed(kHome, "192.0.2.10"), confirmed(kOffice, "")}));
    // With both confirmed the command succeeds, though the office record holds no address.
    EXPECT_EQ(status(), kExitSuccess);
    // The new first row differs from the home row only in the domain's case and the password;
    // sharing domain and user, it is skipped for the later row, which still matches kHome's
    // record, and the skipped row does not count against success.
    writeAccounts("zhang|pw0|HOME.example.net|\r\n" + kHomeRow, {"pw0", "pw1"});
    EXPECT_EQ(status(), kExitSuccess);
    EXPECT_EQ(output_.lines,
              (std::vector<Text>{"HOME.example.net zhang 跳过 (与第 2 个帐号的域名和用户名相同, "
                                 "只发送后者)",
                                 "home.example.net zhang 已确认 192.0.2.10 (2026-12-01 08:00)"}));
}

// A damaged file is said to be so; the accounts stand as the next run will treat them: unsent.
TEST_F(StatusCommand, ADamagedStateFileIsToldOfAndEveryAccountShownAsNeverSent) {
    ASSERT_TRUE(
        writeUpdateState(stateFile(), {confirmed(kHome, "192.0.2.10"), confirmed(kOffice, "")}));
    // A sound file of two records; each case below spoils it in one way.
    const std::string sound = test::readFileBytes(stateFile());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut", sound.substr(0, sound.size() - 3)},
        {"of another version", "quorvel-state 1\n" + sound.substr(sound.find('\n') + 1)},
        {"with a zero byte", sound + std::string(1, '\0')},
        {"empty", ""},
        {"larger than its accounts' records can be", sound + std::string(4096, '\n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFileBytes(stateFile(), c.bytes);
        now_ = kStartTime + kHour;
        // Every damaged form fails: the file is reported and both accounts read as never sent,
        // whatever records the sound part held.
        EXPECT_EQ(status(), kExitFailure);
        EXPECT_EQ(output_.errors, std::vector<Text>{"状态文件已损坏或无法读取: " + stateFile() +
                                                    " (下次运行将发送所有帐号)"});
        EXPECT_EQ(output_.lines, (std::vector<Text>{"home.example.net zhang 未发送",
                                                    "office.example.org li 未发送"}));
        // The damaged bytes are left as they were; the status command repairs nothing.
        EXPECT_EQ(test::readFileBytes(stateFile()), c.bytes);
    }
    // The version line alone is a sound file of no record.
    test::writeFileBytes(stateFile(), "quorvel-state 2\n");
    // The version line alone reads without an error, but with no record both accounts are unsent
    // and the command still fails.
    EXPECT_EQ(status(), kExitFailure);
    EXPECT_TRUE(output_.errors.empty());
}

TEST_F(StatusCommand, NoAccountOrAnAccountFileThatCannotBeReadFails) {
    // A file holding only a comment line has no account, which is an error with no lines printed.
    test::writeFileBytes(accountFile(), "# none yet\r\n");
    EXPECT_EQ(status(), kExitFailure);
    EXPECT_TRUE(output_.lines.empty());
    EXPECT_EQ(output_.errors, std::vector<Text>{"没有帐号: " + accountFile()});
    std::filesystem::remove(accountFile());
    // A directory at the file's path cannot be read as a file; the error gives the path and then,
    // in parentheses, a reason the test does not fix.
    std::filesystem::create_directory(accountFile());
    EXPECT_EQ(status(), kExitFailure);
    EXPECT_TRUE(output_.lines.empty());
    ASSERT_EQ(output_.errors.size(), 1u);
    EXPECT_TRUE(output_.errors[0].starts_with("无法读取帐号文件: " + accountFile() + " ("))
        << output_.errors[0];
    // Neither failure creates a state file.
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

}  // namespace
}  // namespace quorvel
