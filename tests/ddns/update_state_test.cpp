// The state file on real files in a folder of the test's own: what is written, what is read back,
// what a damaged or missing file gives, and the decision that it serves.
#include "ddns/update_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 24 * 60 * 60;

// GBK names, an account without a known address, and a time far in the past.
const UpdateState kState{
    {"home.example.net", "\xD5\xC5\xC8\xFD", "192.0.2.10", kNow - 5},
    {"\xB2\xE2\xCA\xD4.example.net", "li|si", "", kNow},
    {"v6.example.org", "wang", "2001:db8::1", 0},
};

TEST(UpdateStateFile, WhatIsWrittenIsReadBackAndTheNewFileIsTheOwnersOnly) {
    test::TempDir dir;
    const Text path = stateFilePathFor(dir.file("peizhi.ini"));
    EXPECT_EQ(path, dir.file(kStateFileName));
    ASSERT_TRUE(writeUpdateState(path, kState));
    EXPECT_EQ(readUpdateState(path), kState);
    EXPECT_EQ(test::readFileBytes(path),
              "quorvel-state 1\n"
              "home.example.net\x1F\xD5\xC5\xC8\xFD\x1F"
              "192.0.2.10\x1F"
              "1799999995\n"
              "\xB2\xE2\xCA\xD4.example.net\x1Fli|si\x1F\x1F"
              "1800000000\n"
              "v6.example.org\x1Fwang\x1F"
              "2001:db8::1\x1F"
              "0\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A later write replaces the whole content, an empty state included.
    ASSERT_TRUE(writeUpdateState(path, {}));
    EXPECT_EQ(test::readFileBytes(path), "quorvel-state 1\n");
    EXPECT_TRUE(readUpdateState(path).empty());
}

TEST(UpdateStateFile, AConfirmationThatCannotBeWrittenTruthfullyIsLeftOut) {
    const UpdateState state{
        {"a.example.net", "sep\x1Fin name", "192.0.2.1", kNow},
        {"b.example.net\nc", "line", "192.0.2.2", kNow},
        {"d.example.net", "ok", "192.0.2.4", kNow},
    };
    EXPECT_EQ(parseUpdateState(updateStateText(state)), UpdateState{state[2]});
}

TEST(UpdateStateFile, AMissingFileOrAFolderInItsPlaceGivesNothing) {
    test::TempDir dir;
    EXPECT_TRUE(readUpdateState(dir.file("absent.txt")).empty());
    EXPECT_TRUE(readUpdateState(dir.path()).empty());
}

TEST(UpdateStateFile, ADamagedFileGivesNothingAtAll) {
    const std::string good =
        "quorvel-state 1\na.example.net\x1Fu\x1F"
        "192.0.2.1\x1F"
        "17\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"no version line",
         "a.example.net\x1Fu\x1F"
         "192.0.2.1\x1F"
         "17\n"},
        {"another version",
         "quorvel-state 2\na.example.net\x1Fu\x1F"
         "192.0.2.1\x1F"
         "17\n"},
        {"version line without its end", "quorvel-state 1"},
        {"last line cut", good + "b.example.net\x1Fu\x1F"
                                 "192.0.2.2\x1F"
                                 "1"},
        {"three fields", good + "b.example.net\x1Fu\x1F"
                                "17\n"},
        {"five fields", good + "b.example.net\x1Fu\x1Fx\x1F"
                               "192.0.2.2\x1F"
                               "17\n"},
        {"time not a number", good + "b.example.net\x1Fu\x1F"
                                     "192.0.2.2\x1Fsoon\n"},
        {"negative time", good + "b.example.net\x1Fu\x1F"
                                 "192.0.2.2\x1F-5\n"},
        {"time too large", good + "b.example.net\x1Fu\x1F"
                                  "192.0.2.2\x1F"
                                  "99999999999999999999\n"},
        {"empty time", good + "b.example.net\x1Fu\x1F"
                              "192.0.2.2\x1F\n"},
        {"empty line", good + "\n"},
        {"zero byte", good +
                          "b.example.net\x1Fu\x1F"
                          "192.0.2.2\x1F"
                          "17\n"s +
                          '\0' + "rest\n"},
        {"CR LF line ends",
         "quorvel-state 1\r\na.example.net\x1Fu\x1F"
         "192.0.2.1\x1F"
         "17\r\n"},
        {"binary junk", "\x89PNG\r\n\x1A\n\xFF\xFE"s},
    };
    test::TempDir dir;
    // The cases below spoil a file that reads well.
    test::writeFileBytes(dir.file("good.txt"), good);
    ASSERT_EQ(readUpdateState(dir.file("good.txt")).size(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("state.txt");
        test::writeFileBytes(path, c.bytes);
        EXPECT_TRUE(readUpdateState(path).empty());
    }
}

TEST(UpdateDecision, SendsWhenForcedUnconfirmedUnknownChangedStaleOrFromTheFuture) {
    const Confirmation confirmed{"a.example.net", "u", "192.0.2.1", kNow - 3 * kDay};
    const struct {
        const char* name;
        std::optional<Confirmation> confirmed;
        std::optional<Text> target;
        std::int64_t now;
        bool force;
        bool send;
    } cases[] = {
        {"confirmed and unchanged", confirmed, "192.0.2.1", kNow, false, false},
        {"forced", confirmed, "192.0.2.1", kNow, true, true},
        {"never confirmed", std::nullopt, "192.0.2.1", kNow, false, true},
        {"address changed", confirmed, "192.0.2.2", kNow, false, true},
        {"address unknown", confirmed, std::nullopt, kNow, false, true},
        {"just under the lifetime", confirmed, "192.0.2.1", confirmed.time + 25 * kDay - 1, false,
         false},
        {"at the lifetime", confirmed, "192.0.2.1", confirmed.time + 25 * kDay, false, true},
        {"confirmed in this second", confirmed, "192.0.2.1", confirmed.time, false, false},
        {"clock set back", confirmed, "192.0.2.1", confirmed.time - 1, false, true},
        {"confirmed without address, still unknown", Confirmation{"a.example.net", "u", "", kNow},
         std::nullopt, kNow, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(needsRequest(c.confirmed, c.target, c.now, c.force), c.send);
    }
}

TEST(UpdateDecision, AConfirmationBelongsToItsDomainAndUserName) {
    EXPECT_EQ(confirmationOf(kState, "home.example.net", "\xD5\xC5\xC8\xFD"), kState[0]);
    EXPECT_EQ(confirmationOf(kState, "home.example.net", "other"), std::nullopt);
    EXPECT_EQ(confirmationOf(kState, "v6.example.org", "\xD5\xC5\xC8\xFD"), std::nullopt);
}

TEST(UpdateDecision, ThePublicAddressIsAnEchoedAddressWithoutBlanks) {
    const struct {
        const char* answer;
        std::optional<Text> address;
    } cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {" 203.0.113.9\r\n", "203.0.113.9"},
        {"2001:db8::7\n", "2001:db8::7"},
        {"", std::nullopt},
        {"\r\n", std::nullopt},
        {"<html>500</html>", std::nullopt},
        {"203.0.113.9\n203.0.113.10", std::nullopt},
        {"203.0.113.9 junk", std::nullopt},
        {"1111:2222:3333:4444:5555:6666:7777:8888:9999:0", std::nullopt},  // too long
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(publicAddressIn(c.answer), c.address);
    }
}

}  // namespace
}  // namespace quorvel
