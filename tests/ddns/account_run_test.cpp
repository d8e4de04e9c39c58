// The update run's decisions with a scripted provider behind its seams: when the public address is
// asked for, which accounts are sent and in which order, what the observer sees between requests,
// the records after the run, offline and success.
#include "ddns/account_run.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// The run's clock. Every record's time is an offset from it, and described prints "now" only for a
// time equal to it.
constexpr std::int64_t kRunNow = 1'800'000'000;
// Durations in seconds: kRunDay = 24 * 60 * 60 = 86400.
constexpr std::int64_t kRunMinute = 60;
constexpr std::int64_t kRunDay = 24 * 60 * kRunMinute;

// The answer is built with the program's own bodyCodeOf and readMeaning, so a scripted body means
// to the run what a real one would. fromUpdateHost is true only when there is no failure.
UpdateAnswer answerOf(HttpFailure failure, int status = 0, const Text& body = "") {
    UpdateAnswer answer;
    answer.failure = failure;
    answer.status = status;
    answer.fromUpdateHost = failure == HttpFailure::None;
    answer.body = body;
    answer.bodyCode = bodyCodeOf(body);
    answer.meaning = readMeaning(answer);
    return answer;
}
// An answer that reached the provider, with the given status and body.
UpdateAnswer provider(int status, const Text& body) {
    return answerOf(HttpFailure::None, status, body);
}

const AccountRow kHomeRow{"\xD5\xC5\xC8\xFD", "mi\x81\x7Cma", "home.example.net", "192.0.2.10", ""};
const AccountRow kOfficeRow{"zhao", "pw2", "office.example.org", "", ""};
const AccountRow kTestRow{"wang", "pw3", "\xB2\xE2\xCA\xD4.example.net", "", ""};
// kOfficeRow's domain in other letter cases, under the same user name: the same record.
const AccountRow kOfficeAgainRow{"zhao", "pw9", "OFFICE.example.org", "", ""};
// A row with every cell empty names no account: runs make no event and no record for it.
const AccountRow kEmptyRow{"", "", "", "", ""};

// The record's key comes from all four cells, so a changed password gives a different key. A
// Confirmed record keeps the text as its address, any other kind as its cause: record(kOfficeRow,
// Held, "badauth: x", t) has an empty address and the cause "badauth: x".
AccountRecord record(const AccountRow& row, RecordKind kind, const Text& addressOrCause,
                     std::int64_t time) {
    AccountRecord made{accountKeyOf(row.userName, row.password, row.domain, row.ip), kind, "", "",
                       time};
    (kind == RecordKind::Confirmed ? made.address : made.cause) = addressOrCause;
    return made;
}

// A record as the expectations name it: "<domain> <kind> <address or the cause's code> <age>".
std::string described(const AccountRecord& made) {
    // The kinds array is indexed by RecordKind's value. A cause is cut at its first ':', so
    // "badauth: x" prints as "badauth"; a cause with no ':' is kept whole.
    const char* kinds[] = {"confirmed", "held", "paused"};
    const Text what = made.kind == RecordKind::Confirmed
                          ? made.address
                          : made.cause.substr(0, made.cause.find(':'));
    // Any time other than kRunNow prints as "earlier".
    return made.account.domain + " " + kinds[static_cast<int>(made.kind)] + " " + what + " " +
           (made.time == kRunNow ? "now" : "earlier");
}

// What the observer saw of an account: its twin, its answer's meaning, or its plan.
std::string seen(const RunAccount& account) {
    // A twin is reported first, then an answer, and only then the plan. laterTwin is the index of
    // the later row; in the twin case, row 0 prints "twin of 2".
    if (account.laterTwin) {
        return "seen " + account.row.domain + " twin of " + std::to_string(*account.laterTwin);
    }
    if (account.answer) {
        return "seen " + account.row.domain + " answered";
    }
    // The plans array is indexed by Plan's value, in the order Send, Unchanged, Held, Paused.
    const char* plans[] = {"send", "unchanged", "held", "paused"};
    return "seen " + account.row.domain + " " + plans[static_cast<int>(account.plan)];
}

// One scripted run: its input rows and records, what the seams answer, and the expected events,
// records and flags.
struct RunCase {
    const char* name;
    std::vector<AccountRow> rows;
    UpdateState records;
    // When set, the run is called with force.
    bool force = false;
    PublicAddress echo;                    // what the echo says when asked
    std::map<Text, UpdateAnswer> answers;  // by domain; "good" with the echo's address otherwise
    Text stopDuring;                       // the stop is requested while this domain is sent
    // The seams' calls and the observer's sightings, in the order they happened.
    std::vector<std::string> events;
    // The records after the run, in described form and in result.state's order.
    std::vector<std::string> state;
    // The expected offline and succeeded flags of the result.
    bool offline = false;
    bool succeeded = true;
};

// A case is named by its name in the test's output.
void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

const PublicAddress kEcho{Text("203.0.113.7"), HttpFailure::None};
const PublicAddress kEchoUnreached{std::nullopt, HttpFailure::NotConnected};

// The times in these cases mark the edges. A pause 29 minutes old still holds, while one 30
// minutes old is sent again. A hold 40 days old still holds, but a hold recorded under another
// password is sent again. A fixed IP confirmed a day ago asks for neither echo nor request. Where
// an echo was asked, an unscripted send is answered "good" with the echo's address, yet a fixed-IP
// row is recorded at its own IP.
const std::vector<RunCase> kCases = {
    {"TheFirstRunAsksTheEchoOnceAndSendsEveryAccountInOrder",
     {kHomeRow, kEmptyRow, kOfficeRow},
     {},
     false,
     kEcho,
     {{"office.example.org", provider(200, "nochg 203.0.113.7")}},
     "",
     {"echo", "send home.example.net", "seen home.example.net answered", "send office.example.org",
      "seen office.example.org answered"},
     {"home.example.net confirmed 192.0.2.10 now", "office.example.org confirmed 203.0.113.7 now"},
     false,
     true},
    {"FixedAddressesConfirmedRecentlyNeedNeitherEchoNorRequest",
     {kHomeRow},
     {record(kHomeRow, RecordKind::Confirmed, "192.0.2.10", kRunNow - kRunDay)},
     false,
     kEcho,
     {},
     "",
     {"seen home.example.net unchanged"},
     {"home.example.net confirmed 192.0.2.10 earlier"},
     false,
     true},
    {"HeldAndPausedAccountsAskNoEchoSendNothingAndFail",
     {kOfficeRow, kTestRow},
     {record(kOfficeRow, RecordKind::Held, "badauth: x", kRunNow - 40 * kRunDay),
      record(kTestRow, RecordKind::Paused, "dnserr: x", kRunNow - 29 * kRunMinute)},
     false,
     kEcho,
     {},
     "",
     {"seen office.example.org held", "seen \xB2\xE2\xCA\xD4.example.net paused"},
     {"office.example.org held badauth earlier",
      "\xB2\xE2\xCA\xD4.example.net paused dnserr earlier"},
     false,
     false},
    {"APauseOverAndAChangedPasswordAreSentAgain",
     {kOfficeRow, kTestRow},
     {record(AccountRow{"zhao", "old", "office.example.org", "", ""}, RecordKind::Held,
             "badauth: x", kRunNow - kRunMinute),
      record(kTestRow, RecordKind::Paused, "dnserr: x", kRunNow - 30 * kRunMinute)},
     false,
     kEcho,
     {},
     "",
     {"echo", "send office.example.org", "seen office.example.org answered",
      "send \xB2\xE2\xCA\xD4.example.net", "seen \xB2\xE2\xCA\xD4.example.net answered"},
     {"office.example.org confirmed 203.0.113.7 now",
      "\xB2\xE2\xCA\xD4.example.net confirmed 203.0.113.7 now"},
     false,
     true},
    {"ANewPublicAddressSendsOnlyTheAccountThatLeavesItOpen",
     {kHomeRow, kOfficeRow},
     {record(kHomeRow, RecordKind::Confirmed, "192.0.2.10", kRunNow - kRunDay),
      record(kOfficeRow, RecordKind::Confirmed, "198.51.100.4", kRunNow - kRunDay)},
     false,
     kEcho,
     {},
     "",
     {"echo", "seen home.example.net unchanged", "send office.example.org",
      "seen office.example.org answered"},
     {"home.example.net confirmed 192.0.2.10 earlier",
      "office.example.org confirmed 203.0.113.7 now"},
     false,
     true},
    {"ForceSendsHeldPausedAndUnchangedAccounts",
     {kHomeRow, kOfficeRow},
     {record(kHomeRow, RecordKind::Confirmed, "192.0.2.10", kRunNow - kRunDay),
      record(kOfficeRow, RecordKind::Held, "badauth: x", kRunNow - kRunDay)},
     true,
     kEcho,
     {},
     "",
     {"echo", "send home.example.net", "seen home.example.net answered", "send office.example.org",
      "seen office.example.org answered"},
     {"home.example.net confirmed 192.0.2.10 now", "office.example.org confirmed 203.0.113.7 now"},
     false,
     true},
    {"AnEarlierTwinIsLeftToTheLaterRowWhichKeepsTheOnlyRecord",
     {kOfficeRow, kHomeRow, kOfficeAgainRow},
     {record(kOfficeRow, RecordKind::Confirmed, "203.0.113.7", kRunNow - kRunDay)},
     false,
     kEcho,
     {},
     "",
     {"echo", "seen office.example.org twin of 2", "send home.example.net",
      "seen home.example.net answered", "send OFFICE.example.org",
      "seen OFFICE.example.org answered"},
     {"home.example.net confirmed 192.0.2.10 now", "OFFICE.example.org confirmed 203.0.113.7 now"},
     false,
     true},
    {"RefusalsHoldFaultsPauseAndAnythingElseKeepsWhatWasKnown",
     {kHomeRow, kOfficeRow, kTestRow},
     {record(kTestRow, RecordKind::Confirmed, "198.51.100.4", kRunNow - kRunDay)},
     false,
     kEcho,
     {{"home.example.net", provider(401, "badauth")},
      {"office.example.org", provider(503, "")},
      {"\xB2\xE2\xCA\xD4.example.net", provider(200, "<html>login</html>")}},
     "",
     {"echo", "send home.example.net", "seen home.example.net answered", "send office.example.org",
      "seen office.example.org answered", "send \xB2\xE2\xCA\xD4.example.net",
      "seen \xB2\xE2\xCA\xD4.example.net answered"},
     {"home.example.net held badauth now", "office.example.org paused HTTP 503 now",
      "\xB2\xE2\xCA\xD4.example.net confirmed 198.51.100.4 earlier"},
     false,
     false},
    {"NothingReachedIsOfflineAndKeepsTheRecords",
     {kHomeRow, kOfficeRow},
     {record(kHomeRow, RecordKind::Confirmed, "192.0.2.1", kRunNow - kRunDay)},
     false,
     kEchoUnreached,
     {{"home.example.net", answerOf(HttpFailure::NotResolved)},
      {"office.example.org", answerOf(HttpFailure::NotConnected)}},
     "",
     {"echo", "send home.example.net", "seen home.example.net answered", "send office.example.org",
      "seen office.example.org answered"},
     {"home.example.net confirmed 192.0.2.1 earlier"},
     true,
     false},
    {"AnUpdateThatReachedTheProviderIsNotOfflineThoughTheEchoFailed",
     {kHomeRow, kOfficeRow},
     {},
     false,
     kEchoUnreached,
     {{"office.example.org", answerOf(HttpFailure::NotConnected)}},
     "",
     {"echo", "send home.example.net", "seen home.example.net answered", "send office.example.org",
      "seen office.example.org answered"},
     {"home.example.net confirmed 192.0.2.10 now"},
     false,
     false},
    {"AStopMidwayEndsTheRunAfterTheRequestInFlightAndKeepsTheRestAsItWas",
     {kHomeRow, kOfficeRow, kTestRow},
     {record(kTestRow, RecordKind::Confirmed, "198.51.100.4", kRunNow - kRunDay)},
     false,
     kEcho,
     {{"office.example.org", answerOf(HttpFailure::Aborted)}},
     "office.example.org",
     {"echo", "send home.example.net", "seen home.example.net answered", "send office.example.org",
      "seen office.example.org answered"},
     {"home.example.net confirmed 192.0.2.10 now",
      "\xB2\xE2\xCA\xD4.example.net confirmed 198.51.100.4 earlier"},
     false,
     false},
    {"NoAccountIsNoSuccessAndLeavesNoRecord",
     {kEmptyRow},
     {record(kHomeRow, RecordKind::Confirmed, "192.0.2.10", kRunNow - kRunDay)},
     false,
     kEcho,
     {},
     "",
     {},
     {},
     false,
     false},
};

// A parameterized fixture that runs DecidesSendsAndRecords once for each RunCase.
class AccountRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(AccountRun, DecidesSendsAndRecords) {
    const RunCase& c = GetParam();
    std::vector<std::string> events;
    // The seam requests the stop through this source, and runAccounts watches its token, so the
    // stop comes from inside a send.
    std::stop_source stopper;
    // The echo seam and the send seam both log into events, and the observer adds to the same
    // vector, so the log holds the true order of calls and sightings.
    const AccountRunSeams seams{
        [&] {
            events.push_back("echo");
            return c.echo;
        },
        [&](const AccountRow& row, std::stop_token stop) {
            events.push_back("send " + row.domain);
            // Any send that begins after the stop fails the case.
            EXPECT_FALSE(stop.stop_requested()) << "no request starts after a stop";
            if (row.domain == c.stopDuring) {
                stopper.request_stop();
            }
            const auto scripted = c.answers.find(row.domain);
            return scripted != c.answers.end()
                       ? scripted->second
                       : provider(200, "good " + c.echo.address.value_or("192.0.2.99"));
        }};
    // The arguments are rows, records, the clock, force, the stop token, the seams and the
    // observer.
    const AccountRunResult result =
        runAccounts(c.rows, c.records, kRunNow, c.force, stopper.get_token(), seams,
                    [&](const RunAccount& account) { events.push_back(seen(account)); });

    // The logs are compared whole, so an extra echo, send or sighting fails the case.
    EXPECT_EQ(events, c.events);
    std::vector<std::string> state;
    for (const AccountRecord& made : result.state) {
        state.push_back(described(made));
    }
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(result.offline, c.offline);
    EXPECT_EQ(result.succeeded, c.succeeded);
    // The echo's answer is the run's when it was asked, and only then.
    EXPECT_EQ(result.echo.has_value(), !c.events.empty() && c.events.front() == "echo");
}

// Each instance takes its case's name, which is made only of letters.
INSTANTIATE_TEST_SUITE_P(Cases, AccountRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each account's own verdict, which the exit code and the lines are made of.
TEST(AccountRunVerdicts, EachAccountSaysWhetherItSucceeded) {
    // Only office answers "abuse"; every other domain is confirmed at the echo's address.
    const AccountRunSeams seams{[] { return kEcho; },
                                [](const AccountRow& row, std::stop_token) {
                                    return sameDomain(row.domain, "office.example.org")
                                               ? provider(200, "abuse")
                                               : provider(200, "good 203.0.113.7");
                                }};
    // The rows are office, home, test and office again, and home's fixed IP was confirmed a minute
    // ago. No stop token and no observer are passed.
    const AccountRunResult result =
        runAccounts({kOfficeRow, kHomeRow, kTestRow, kOfficeAgainRow},
                    {record(kHomeRow, RecordKind::Confirmed, "192.0.2.10", kRunNow - kRunMinute)},
                    kRunNow, false, {}, seams);
    ASSERT_EQ(result.accounts.size(), 4u);
    // An earlier twin succeeds for the later row that stands for it, which here failed.
    const std::vector<bool> succeeded = {true, true, true, false};
    // Home is Unchanged because of its recent record. The first office row still plans Send even
    // though its later twin stands for it.
    const std::vector<Plan> plans = {Plan::Send, Plan::Unchanged, Plan::Send, Plan::Send};
    for (std::size_t i = 0; i < result.accounts.size(); ++i) {
        SCOPED_TRACE(result.accounts[i].row.domain);
        // Each account counts as reached, including the unchanged one that was never sent.
        EXPECT_TRUE(result.accounts[i].reached);
        EXPECT_EQ(result.accounts[i].succeeded, succeeded[i]);
        EXPECT_EQ(result.accounts[i].plan, plans[i]);
    }
    // Test targets the echo's address, and home its fixed IP.
    EXPECT_EQ(result.accounts[2].target, Text("203.0.113.7"));
    EXPECT_EQ(result.accounts[1].target, Text("192.0.2.10"));
    // The record that each account leaves: the twin none, the unchanged one its earlier record,
    // the confirmed one a new record of its target, the refused one a hold.
    EXPECT_FALSE(result.accounts[0].recordAfter);
    // The unchanged account carries its earlier record forward as it is.
    EXPECT_EQ(result.accounts[1].recordAfter, result.accounts[1].record);
    ASSERT_TRUE(result.accounts[2].recordAfter);
    EXPECT_EQ(described(*result.accounts[2].recordAfter),
              "\xB2\xE2\xCA\xD4.example.net confirmed 203.0.113.7 now");
    ASSERT_TRUE(result.accounts[3].recordAfter);
    EXPECT_EQ(result.accounts[3].recordAfter->kind, RecordKind::Held);
    // The three records are home, test, and the held later office row; the twin adds none.
    EXPECT_EQ(result.state.size(), 3u);
    // The run fails because the later office row was refused.
    EXPECT_FALSE(result.succeeded);
}

// The state file's bound grows with the accounts' cells, and rows that name no account add nothing.
TEST(AccountRunVerdicts, TheStateFilesBoundCountsOnlyAccounts) {
    // Empty rows do not raise the bound.
    EXPECT_EQ(stateFileLimitForRows({kHomeRow, kEmptyRow, kEmptyRow}),
              stateFileLimitForRows({kHomeRow}));
    // For one account the bound is stateFileLimitFor(1, the sum of the domain, user name and IP
    // lengths); the password is not counted.
    EXPECT_EQ(stateFileLimitForRows({kHomeRow}),
              stateFileLimitFor(
                  1, kHomeRow.domain.size() + kHomeRow.userName.size() + kHomeRow.ip.size()));
    // A second account raises the bound.
    EXPECT_LT(stateFileLimitForRows({kHomeRow}), stateFileLimitForRows({kHomeRow, kOfficeRow}));
}

}  // namespace
}  // namespace quorvel
