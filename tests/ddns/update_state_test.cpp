// The state file on real files in a folder of the test's own: what is written, what is read back,
// what a damaged or missing file gives, and the plan for each account that it serves.
#include "ddns/update_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

// A fixed clock in seconds for every record and plan below; kNow - 5 is what the expected bytes
// write as 1799999995.
constexpr std::int64_t kNow = 1'800'000'000;
// Seconds in a day, 86400; the plan cases count ages with it, so the 25-day lifetime is 25 * kDay
// = 2,160,000 seconds.
constexpr std::int64_t kDay = 24 * 60 * 60;

// The user name bytes are written verbatim into the file, while the password never appears there,
// only kHome.passwordDigest.
const AccountKey kHome =
    accountKeyOf("\xD5\xC5\xC8\xFD", "mi\x81\x7Cma", "home.example.net", "192.0.2.10");
// The '|' in the user name goes into the file unchanged, since fields are parted by \x1F; the
// empty IP becomes an empty field.
const AccountKey kTest = accountKeyOf("li|si", "pw", "\xB2\xE2\xCA\xD4.example.net", "");
const AccountKey kV6 = accountKeyOf("wang", "pw3", "v6.example.org", "2001:db8::1");

// GBK names, an account without a known address, a hold, a pause, and a time far in the past.
const UpdateState kState{
    {kHome, RecordKind::Confirmed, "192.0.2.10", "", kNow - 5},
    {kTest, RecordKind::Held, "", "badauth", kNow},
    {kV6, RecordKind::Paused, "", "HTTP 503", 0},
};

// The owner-only mode is checked on a file created by the write.
TEST(UpdateStateFile, WhatIsWrittenIsReadBackAndTheNewFileIsTheOwnersOnly) {
    test::TempDir dir;
    // The state file's path comes from the account file's path: kStateFileName in the same folder,
    // as the next line checks.
    const Text path = stateFilePathFor(dir.file("peizhi.ini"));
    EXPECT_EQ(path, dir.file(kStateFileName));
    ASSERT_TRUE(writeUpdateState(path, kState));
    EXPECT_EQ(readUpdateState(path), kState);
    // A version line, then one line per record with eight \x1F-parted fields: kind, domain, user
    // name, password digest, the account's IP, the confirmed address, the cause, the time in
    // seconds. The domain comes before the user name, unlike the argument order of accountKeyOf.
    EXPECT_EQ(test::readFileBytes(path),
              "quorvel-state 2\n"
              "confirmed\x1Fhome.example.net\x1F\xD5\xC5\xC8\xFD\x1F" +
                  kHome.passwordDigest +
                  "\x1F"
                  "192.0.2.10\x1F"
                  "192.0.2.10\x1F\x1F"
                  "1799999995\n"
                  "held\x1F\xB2\xE2\xCA\xD4.example.net\x1Fli|si\x1F" +
                  kTest.passwordDigest +
                  "\x1F\x1F\x1F"
                  "badauth\x1F"
                  "1800000000\n"
                  "paused\x1Fv6.example.org\x1Fwang\x1F" +
                  kV6.passwordDigest +
                  "\x1F"
                  "2001:db8::1\x1F\x1FHTTP 503\x1F"
                  "0\n");
    // The permission bits, masked with 0777, must be 0600: read and write for the owner and
    // nothing for anyone else.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A later write replaces the whole content, an empty state included.
    ASSERT_TRUE(writeUpdateState(path, {}));
    // Even an empty state keeps its version line, so it reads back as empty while an empty file
    // counts as damaged in the test below.
    EXPECT_EQ(test::readFileBytes(path), "quorvel-state 2\n");
    EXPECT_TRUE(readUpdateState(path).empty());
}

// The file holds only this digest, never the password, yet a changed password must still show as a
// change of key.
TEST(UpdateStateFile, APasswordLeavesOnlyAShortDigestThatTellsAChange) {
    const Text digest = passwordDigest("u", "a.example.net", "secret");
    // Four lowercase hexadecimal characters, the same shape the damaged-file cases require of the
    // digest field.
    EXPECT_EQ(digest.size(), 4u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), Text::npos);
    EXPECT_EQ(passwordDigest("u", "a.example.net", "secret"), digest);  // the same every time
    // Near misses must each give another digest: a capital, a trailing space, a cut-off end, and
    // the empty password.
    for (const Text& other : {"Secret"s, "secret "s, "secre"s, ""s}) {
        EXPECT_NE(passwordDigest("u", "a.example.net", other), digest) << other;
    }
    // Mixed with the user name and domain: one password gives other digests elsewhere.
    EXPECT_NE(passwordDigest("v", "a.example.net", "secret"), digest);
    EXPECT_NE(passwordDigest("u", "b.example.net", "secret"), digest);
}

// Each record whose text would break a line or a field, and each negative time, is dropped on
// writing while the rest are kept.
TEST(UpdateStateFile, ARecordThatCannotBeWrittenTruthfullyIsLeftOut) {
    const AccountKey good = accountKeyOf("ok", "pw", "d.example.net", "");
    // Only the last of these five survives: \x1F in a user name, a line end in a domain, a line
    // end in a cause, and time -1 each drop their record.
    const UpdateState state{
        {accountKeyOf("sep\x1Fin name", "pw", "a.example.net", ""), RecordKind::Confirmed,
         "192.0.2.1", "", kNow},
        {accountKeyOf("line", "pw", "b.example.net\nc", ""), RecordKind::Confirmed, "192.0.2.2", "",
         kNow},
        {good, RecordKind::Held, "", "cause\nwith a line end", kNow},
        {good, RecordKind::Confirmed, "192.0.2.4", "", -1},
        {good, RecordKind::Confirmed, "192.0.2.4", "", kNow},
    };
    // updateStateText and parseUpdateState are the file contents without the file, so this round
    // trip needs no folder.
    EXPECT_EQ(parseUpdateState(updateStateText(state)), UpdateState{state[4]});
}

TEST(UpdateStateFile, AMissingFileOrAFolderInItsPlaceGivesNothing) {
    test::TempDir dir;
    // A path that does not exist reads as an empty state, not as a failure.
    EXPECT_TRUE(readUpdateState(dir.file("absent.txt")).empty());
    // A folder where the file should be also reads as empty.
    EXPECT_TRUE(readUpdateState(dir.path()).empty());
}

TEST(UpdateStateFile, ReadingRemovesTheCopiesThatKilledSavesLeft) {
    test::TempDir dir;
    const std::string path = dir.file("quorvel-state.txt");
    ASSERT_TRUE(writeUpdateState(path, {}));
    // A file next to the state file whose name adds a save suffix, with a cut-off record in it.
    const std::string leftover = path + ".quorvel-save-4711-0";
    test::writeFileBytes(leftover, "quorvel-state 2\nhalf a rec");
    // The leftover's half record never reaches the result, which stays the empty state just
    // written.
    EXPECT_TRUE(readUpdateState(path).empty());
    // Reading deletes the leftover but keeps the state file itself.
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(path));
}

// One bad header or one bad line empties the whole result; no record is salvaged from a file that
// fails anywhere.
TEST(UpdateStateFile, ADamagedFileGivesNothingAtAll) {
    // A valid record: digest "0a1f", an empty IP and cause, time 17.
    const std::string line =
        "confirmed\x1F"
        "a.example.net\x1Fu\x1F"
        "0a1f\x1F\x1F"
        "192.0.2.1\x1F\x1F"
        "17\n";
    const std::string good = "quorvel-state 2\n" + line;
    // Replaces field number index by skipping that many \x1F separators. For index 7, the time
    // "17", find after the seventh separator gives npos, so end is size - 1 and the "\n" stays.
    const auto withField = [&line](std::size_t index, const std::string& value) {
        std::string changed = line;
        std::size_t start = 0;
        for (std::size_t i = 0; i < index; ++i) {
            start = changed.find('\x1F', start) + 1;
        }
        // The last field ends before the line end, not at the next separator.
        const std::size_t end = std::min(changed.find('\x1F', start), changed.size() - 1);
        return changed.replace(start, end - start, value);
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"no version line", line},
        {"the earlier version",
         "quorvel-state 1\na.example.net\x1Fu\x1F"
         "192.0.2.1\x1F"
         "17\n"},
        {"version line without its end", "quorvel-state 2"},
        {"last line cut", good + line.substr(0, line.size() - 2)},
        {"seven fields", good + line.substr(line.find('\x1F') + 1)},
        {"nine fields", good + "x\x1F" + line},
        {"unknown kind", good + withField(0, "maybe")},
        {"digest too short", good + withField(3, "0a1")},
        {"digest not hexadecimal", good + withField(3, "0a1g")},
        {"digest in capitals", good + withField(3, "0A1F")},
        {"time not a number", good + withField(7, "soon")},
        {"negative time", good + withField(7, "-5")},
        {"time too large", good + withField(7, "99999999999999999999")},
        {"empty time", good + withField(7, "")},
        {"empty line", good + "\n"},
        {"zero byte", good + line + '\0' + "rest\n"},
        {"CR LF line ends", "quorvel-state 2\r\n" + line.substr(0, line.size() - 1) + "\r\n"},
        {"binary junk", "\x89PNG\r\n\x1A\n\xFF\xFE"s},
    };
    test::TempDir dir;
    // The cases below spoil a file that reads well.
    test::writeFileBytes(dir.file("good.txt"), good + line);
    // Two good lines read back as two records, so each case below fails by its own damage alone.
    ASSERT_EQ(readUpdateState(dir.file("good.txt")).size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("state.txt");
        test::writeFileBytes(path, c.bytes);
        // Every damaged file gives an empty state, whatever part is spoiled.
        EXPECT_TRUE(readUpdateState(path).empty());
    }
}

TEST(UpdatePlan, FollowsTheRecordOfTheAccountAsItStands) {
    const AccountKey account = accountKeyOf("u", "pw", "a.example.net", "");
    // Three days old, inside its 25-day lifetime; at time + 2,159,999 it is still Unchanged, at
    // time + 2,160,000 it is sent again.
    const AccountRecord confirmed{account, RecordKind::Confirmed, "192.0.2.1", "", kNow - 3 * kDay};
    // Held for 300 days and still held: a hold has no end of its own, only force or a new key
    // lifts it.
    const AccountRecord held{account, RecordKind::Held, "", "badauth", kNow - 300 * kDay};
    // Paused for 10 minutes; the pause lasts 30 * 60 = 1800 seconds from its time, so kNow, 600
    // seconds in, stays Paused.
    const AccountRecord paused{account, RecordKind::Paused, "", "911", kNow - 10 * 60};
    // A new password or a new IP gives a key that no longer matches the record, and each case with
    // such a key gives Send.
    const AccountKey otherPassword = accountKeyOf("u", "pw2", "a.example.net", "");
    const AccountKey otherIp = accountKeyOf("u", "pw", "a.example.net", "192.0.2.9");
    const struct {
        const char* name;
        std::optional<AccountRecord> record;
        AccountKey key;
        std::optional<Text> target;
        std::int64_t now;
        bool force;
        Plan plan;
    } cases[] = {
        {"confirmed and unchanged", confirmed, account, "192.0.2.1", kNow, false, Plan::Unchanged},
        {"forced", confirmed, account, "192.0.2.1", kNow, true, Plan::Send},
        {"never confirmed", std::nullopt, account, "192.0.2.1", kNow, false, Plan::Send},
        {"address changed", confirmed, account, "192.0.2.2", kNow, false, Plan::Send},
        {"address unknown", confirmed, account, std::nullopt, kNow, false, Plan::Send},
        {"just under the lifetime", confirmed, account, "192.0.2.1", confirmed.time + 25 * kDay - 1,
         false, Plan::Unchanged},
        {"at the lifetime", confirmed, account, "192.0.2.1", confirmed.time + 25 * kDay, false,
         Plan::Send},
        {"confirmed in this second", confirmed, account, "192.0.2.1", confirmed.time, false,
         Plan::Unchanged},
        {"clock set back", confirmed, account, "192.0.2.1", confirmed.time - 1, false, Plan::Send},
        {"confirmed, password changed", confirmed, otherPassword, "192.0.2.1", kNow, false,
         Plan::Send},
        {"held, for ever", held, account, "192.0.2.1", kNow, false, Plan::Held},
        {"held, address unknown", held, account, std::nullopt, kNow, false, Plan::Held},
        {"held, forced", held, account, std::nullopt, kNow, true, Plan::Send},
        {"held, password changed", held, otherPassword, std::nullopt, kNow, false, Plan::Send},
        {"held, IP changed", held, otherIp, "192.0.2.9", kNow, false, Plan::Send},
        {"paused", paused, account, "192.0.2.1", kNow, false, Plan::Paused},
        {"paused, at its end", paused, account, "192.0.2.1", paused.time + 30 * 60, false,
         Plan::Send},
        {"paused, clock set back", paused, account, "192.0.2.1", paused.time - 1, false,
         Plan::Send},
        {"paused, forced", paused, account, "192.0.2.1", kNow, true, Plan::Send},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planFor(c.record, c.key, c.target, c.now, c.force), c.plan);
        // Held and Paused plans are decided without the current address, so no lookup of the
        // address is needed for them.
        const bool sparedWithoutTarget = c.plan == Plan::Held || c.plan == Plan::Paused;
        // planNeedsTarget has no target argument, yet must agree with planFor on which cases can
        // skip finding the address.
        EXPECT_EQ(planNeedsTarget(c.record, c.key, c.now, c.force), !sparedWithoutTarget);
    }
}

TEST(UpdatePlan, ARecordBelongsToItsDomainInAnyCaseAndItsUserName) {
    // "a.example.net" with "bc" catches keys built by plainly joining the domain and the user
    // name: "a.example.netb" with "c" and "a.example.ne" with "tbc" must not find it.
    const AccountKey shortDomain = accountKeyOf("bc", "pw", "a.example.net", "");
    const AccountKey first = accountKeyOf("twin", "pw", "t.example.net", "");
    // The same user name, with a domain differing from first's only in case: one account with two
    // records.
    const AccountKey second = accountKeyOf("twin", "pw2", "T.example.net", "");
    UpdateState state = kState;
    state.push_back({shortDomain, RecordKind::Confirmed, "192.0.2.1", "", kNow});
    state.push_back({first, RecordKind::Confirmed, "192.0.2.2", "", kNow});
    state.push_back({second, RecordKind::Confirmed, "192.0.2.3", "", kNow});
    // Records are found by domain, compared without regard to case, together with the user name
    // compared byte for byte.
    const RecordIndex index(state);
    const struct {
        const char* name;
        Text domain;
        Text userName;
        std::optional<AccountRecord> record;
    } cases[] = {
        {"as written", "home.example.net", "\xD5\xC5\xC8\xFD", state[0]},
        {"the domain in capitals", "HOME.Example.NET", "\xD5\xC5\xC8\xFD", state[0]},
        {"a GBK domain", "\xB2\xE2\xCA\xD4.EXAMPLE.net", "li|si", state[1]},
        {"another user name", "home.example.net", "other", std::nullopt},
        {"the user name in capitals", "v6.example.org", "WANG", std::nullopt},
        {"another account's user name", "v6.example.org", "\xD5\xC5\xC8\xFD", std::nullopt},
        {"the user name's start moved to the domain", "a.example.netb", "c", std::nullopt},
        {"the domain's end moved to the user name", "a.example.ne", "tbc", std::nullopt},
        {"two records of one account: the first", "t.EXAMPLE.net", "twin", state[4]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For twin records, find gives the earlier one, state[4], not state[5].
        EXPECT_EQ(index.find(c.domain, c.userName), c.record);
    }
}

// The key that finds twins and records tells accounts apart exactly as sameDomain and the user
// name do, a GBK character whose second byte is a letter included.
TEST(UpdatePlan, TheAccountNameKeyAgreesWithSameDomain) {
    // Pairs that a plain join of domain and user name, even one with a ':' in it, would confuse,
    // plus empty names.
    const struct {
        Text domainA, userA, domainB, userB;
    } cases[] = {
        {"a.example.net", "u", "A.EXAMPLE.NET", "u"},
        {"a.example.net", "u", "a.example.net", "U"},
        {"a.example.net", "u", "b.example.net", "u"},
        {"\xB2\x41.net", "u", "\xB2\x61.net", "u"},
        {"ab", "c", "a", "bc"},
        {"1:a", "b", "1", ":ab"},
        {"", "", "", ""},
        {"", "x", "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domainA + " " + c.userA + " / " + c.domainB + " " + c.userB);
        const bool same = sameDomain(c.domainA, c.domainB) && c.userA == c.userB;
        // Keys are equal exactly when sameDomain holds and the user names are equal byte for byte.
        EXPECT_EQ(accountNameKey(c.domainA, c.userA) == accountNameKey(c.domainB, c.userB), same);
    }
}

}  // namespace
}  // namespace quorvel
