// The run without a window: which accounts it sends and in which order, what it prints, the state
// it keeps, its exit code, and how it ends when stopped.
#include "app/headless_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/headless_fixture.h"
#include "ddns/update_request.h"

namespace quorvel {
namespace {

using test::kEchoLine;
using test::updateLine;

// A GBK user name, a password with "|" as the second byte of a character, a fixed address, an
// account that leaves its address to the provider, and a row that names no account.
const std::string kAccountFile =
    "\xD5\xC5\xC8\xFD|mi\x81\x7Cma|home.example.net|192.0.2.10\r\n"
    "zhao|pw2|office.example.org|\r\n"
    "||\r\n"
    "wang|pw3|\xB2\xE2\xCA\xD4.example.net|192.0.2.30\r\n";
const std::vector<std::string> kSecrets = {
    "\xD5\xC5\xC8\xFD", "mi\x81\x7Cma", "zhao", "pw2", "wang", "pw3"};

// The request line expected for each account, built by the fixture's updateLine; the office
// account's address is empty because its IP cell in kAccountFile is empty.
const std::string kHome = updateLine("home.example.net", "192.0.2.10");
const std::string kOffice = updateLine("office.example.org", "");
const std::string kTest = updateLine("\xB2\xE2\xCA\xD4.example.net", "192.0.2.30");
// The GBK bytes of the last account's domain, kept as Text so the expected printed lines can be
// built from it.
const Text kTestDomain = "\xB2\xE2\xCA\xD4.example.net";

class HeadlessUpdate : public test::HeadlessFixture {
  protected:
    // Each test starts from kAccountFile and an echo reply; a later provide() in a test replaces
    // these replies for the runs after it, as the address change in the second test shows.
    void SetUp() override {
        writeAccounts(kAccountFile, kSecrets);
        provide(test::httpReply(200, "203.0.113.7\n"));
    }
};

// Four rows give three requests: the "||" row names no account and is skipped without any line
// printed or record kept.
TEST_F(HeadlessUpdate, TheFirstRunSendsEveryAccountInOrderAndTheSecondSendsNothing) {
    provide(test::httpReply(200, "203.0.113.7\r\n"),
            {{"office.example.org", test::httpReply(200, "nochg 203.0.113.7")}});
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    // The echo comes first and only once, before any account, and the accounts follow in file
    // order.
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kHome, kOffice, kTest}));
    EXPECT_EQ(output_.lines, (std::vector<Text>{"home.example.net 更新成功!",
                                                "office.example.org 域名IP和你外网IP已同步!",
                                                kTestDomain + " 更新成功!"}));
    EXPECT_TRUE(output_.errors.empty());
    // The state holds one record per sent account, in file order, so index 1 is the office
    // account.
    const UpdateState state = readUpdateState(stateFile());
    ASSERT_EQ(state.size(), 3u);
    EXPECT_EQ(state[0].address, "192.0.2.10");
    EXPECT_EQ(state[1].address, "203.0.113.7");  // the echoed address, for the empty IP cell
    EXPECT_EQ(state[2].address, "192.0.2.30");
    // The record's time is the fixture's clock at the run, which the later tests move through
    // now_.
    EXPECT_EQ(state[0].time, test::kStartTime);
    // The password is kept only as a digest of four hexadecimal digits.
    EXPECT_EQ(test::readFileBytes(stateFile()).find("mi\x81\x7Cma"), std::string::npos);
    EXPECT_EQ(state[0].account.passwordDigest.size(), 4u);

    // Twenty-four days is still inside the period after which a confirmation is sent again (see
    // the twenty-five-day test), so nothing is resent.
    now_ += 24 * test::kDay;
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    // The public address is echoed on every run, even one that sends no account; requestLines_
    // holds only the latest run's requests.
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine}));
    EXPECT_TRUE(output_.lines.empty());  // nothing happened: nothing to say
    EXPECT_TRUE(output_.errors.empty());
    EXPECT_EQ(test::readFileBytes(accountFile()), kAccountFile);  // never rewritten
}

// After the first run, only the office account depends on the echo; the two with fixed addresses
// are unchanged and stay quiet.
TEST_F(HeadlessUpdate, AChangedPublicAddressSendsOnlyTheAccountWithoutIpAndKeepsTheFileOrder) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    provide(test::httpReply(200, "198.51.100.4"));
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kOffice}));
    EXPECT_EQ(output_.lines, (std::vector<Text>{"office.example.org 更新成功!"}));
    EXPECT_EQ(readUpdateState(stateFile()).at(1).address, "198.51.100.4");
}

TEST_F(HeadlessUpdate, ForceSendsEveryAccountWhateverTheStateHoldsOrPauses) {
    provide(test::httpReply(200, "203.0.113.7"),
            {{"home.example.net", test::httpReply(401, "badauth")},
             {"office.example.org", test::httpReply(200, "911")}});
    // A refusal from the provider makes the run exit with failure and leaves state behind for the
    // loop below to override.
    ASSERT_EQ(run({"--update"}), kExitFailure);
    for (const std::vector<Text>& arguments :
         {std::vector<Text>{"--update", "--force"}, std::vector<Text>{"--force", "--update"}}) {
        // The flags are accepted in either order, and both send the held and the refused accounts
        // again, so each run fails again.
        ASSERT_EQ(run(arguments), kExitFailure);
        EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kHome, kOffice, kTest}));
    }
    provide(test::httpReply(200, "203.0.113.7"));
    ASSERT_EQ(run({"--update", "--force"}), kExitSuccess);
    // The forced run that succeeded replaced the held records with confirmed ones, so a plain run
    // after it sends nothing.
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine}));  // the holds were lifted
}

TEST_F(HeadlessUpdate, ADamagedStateFileSendsEverythingHeldAccountsIncluded) {
    provide(test::httpReply(200, "203.0.113.7"),
            {{"home.example.net", test::httpReply(401, "badauth")}});
    ASSERT_EQ(run({"--update"}), kExitFailure);
    // The held home account is not retried, yet the run still fails.
    ASSERT_EQ(run({"--update"}), kExitFailure);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine}));  // held, and the rest sound
    // The list is built once before the loop, so the truncated copy is of the file the second run
    // left, three bytes short. The second entry has too few fields for a record, and the third has
    // no header at all.
    for (const std::string& damaged :
         {test::readFileBytes(stateFile()).substr(0, test::readFileBytes(stateFile()).size() - 3),
          std::string("quorvel-state 1\nhome.example.net\x1F\xD5\xC5\xC8\xFD\x1F"
                      "192.0.2.10\x1F"
                      "1796083200\n"),
          std::string("\0\0\0", 3)}) {
        test::writeFileBytes(stateFile(), damaged);
        ASSERT_EQ(run({"--update"}), kExitFailure);
        // Any damage makes the whole state unusable, so even the held account is sent, and it is
        // refused again.
        EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kHome, kOffice, kTest}));
        // Each damaged file is replaced by the run's three fresh records.
        EXPECT_EQ(readUpdateState(stateFile()).size(), 3u);
    }
}

// A state file larger than the records of these accounts can make was not written for them: it is
// not read, as a damaged one is not used, and this run's records replace it.
TEST_F(HeadlessUpdate, AStateFileLargerThanItsAccountsRecordsCanBeIsNotRead) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    const std::string sound = test::readFileBytes(stateFile());
    // The three accounts' domains, user names and IP cells.
    const std::size_t cellBytes = (16 + 4 + 10) + (18 + 4 + 0) + (16 + 4 + 10);
    const std::size_t limit = stateFileLimitFor(3, cellBytes);
    // One more record, of an account that is gone, whose user name makes the file this long.
    const auto paddedTo = [&sound](std::size_t size) {
        const std::string start = "confirmed\x1Fgone.example.net\x1F";
        // The digest field holds four hexadecimal digits, as a real record's digest does.
        const std::string end =
            "\x1F"
            "0a1f\x1F\x1F\x1F\x1F"
            "17\n";
        return sound + start + std::string(size - sound.size() - start.size() - end.size(), 'x') +
               end;
    };
    const struct {
        const char* name;
        std::size_t size;
        std::vector<std::string> requests;
    } cases[] = {
        {"as large as the bound", limit, {kEchoLine}},
        {"one byte over the bound", limit + 1, {kEchoLine, kHome, kOffice, kTest}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFileBytes(stateFile(), paddedTo(c.size));
        // readUpdateState reads the padded file whatever its size, so the size bound is applied by
        // the run, not by the reader.
        ASSERT_EQ(readUpdateState(stateFile()).size(), 4u);  // sound, and only too large
        ASSERT_EQ(run({"--update"}), kExitSuccess);
        EXPECT_EQ(requestLines_, c.requests);
        // In both cases the record of the missing account is dropped and only the three current
        // accounts are written.
        EXPECT_EQ(readUpdateState(stateFile()).size(), 3u);
    }
}

TEST_F(HeadlessUpdate, AConfirmationOlderThanTwentyFiveDaysIsSentAgain) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    // One tick short of twenty-five days after the first run's confirmations, so they still count.
    now_ += 25 * test::kDay - 1;
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine}));
    now_ += 1;
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kHome, kOffice, kTest}));
    // A clock set back to before the confirmation spares nothing either.
    now_ -= 2 * test::kDay;
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kHome, kOffice, kTest}));
}

TEST_F(HeadlessUpdate, OfflineTriesEachAccountOnceSaysSoAndKeepsWhatWasKnown) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    const std::string known = test::readFileBytes(stateFile());
    test::RefusedPort refused;
    // One host refuses the connection and the other can never resolve, since ".invalid" is a
    // reserved name; both must be reported the same way.
    for (const Text& host : {Text(refused.hostPort()), Text("quorvel-test.invalid")}) {
        SCOPED_TRACE(host);
        HeadlessSettings offline = settings();
        // Both the echo and the update go to the same unreachable host, so no request reaches the
        // test server.
        offline.endpoints.update = offline.endpoints.ipEcho = host;
        ASSERT_EQ(run({"--update", "--force"}, offline), kExitFailure);
        EXPECT_TRUE(requestLines_.empty());
        // One line per account: every account is tried once and gets its own message, while the
        // error is printed just once.
        ASSERT_EQ(output_.lines.size(), 3u);
        EXPECT_TRUE(output_.lines[0].starts_with("home.example.net 无法")) << output_.lines[0];
        EXPECT_EQ(output_.errors, std::vector<Text>{"未与互联网连接！"});
        // A failed attempt leaves the state file byte for byte as it was.
        EXPECT_EQ(test::readFileBytes(stateFile()), known);
    }
}

TEST_F(HeadlessUpdate, OfAccountsOfOneDomainAndUserNameOnlyTheLastIsSent) {
    writeAccounts(
        "a|p1|dup.example.net|192.0.2.1\r\n"
        "b|p2|other.example.net|192.0.2.2\r\n"
        "a|p3|DUP.example.net|192.0.2.3\r\n"
        "c|p4|dup.example.net|192.0.2.4\r\n",
        {"p1", "p2", "p3", "p4"});
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    // Rows one and three share a user name and a domain that differs only in case, so the
    // comparison ignores domain case; row four's user differs, so it is sent. No echo is requested
    // because every row has an address.
    EXPECT_EQ(requestLines_,
              (std::vector<std::string>{updateLine("other.example.net", "192.0.2.2"),
                                        updateLine("DUP.example.net", "192.0.2.3"),
                                        updateLine("dup.example.net", "192.0.2.4")}));
    // Three sent lines plus the skip notice for the first row, printed first and naming the row
    // that replaces it.
    ASSERT_EQ(output_.lines.size(), 4u);
    EXPECT_EQ(output_.lines[0],
              "dup.example.net 跳过 (与第 3 个帐号的域名和用户名相同, 只发送后者)");
    EXPECT_EQ(readUpdateState(stateFile()).size(), 3u);
}

TEST_F(HeadlessUpdate, NoAccountIsAFailureAndForgetsTheRecords) {
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    const struct {
        const char* name;
        std::optional<std::string> file;
    } cases[] = {
        {"no file", std::nullopt},
        {"an empty file", ""},
        {"blank lines and a row of nothing", "\r\n\r\n||\r\n"},
        {"notes only", "# accounts follow\r\nnone yet\r\n"},
        {"a UTF-16 file of blank lines", std::string("\xFF\xFE\r\0\n\0\r\0\n\0", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that does not exist is harmless, so every case starts without one and
        // the "no file" case really has none.
        std::filesystem::remove(accountFile());
        if (c.file) {
            test::writeFileBytes(accountFile(), *c.file);
        }
        ASSERT_EQ(run({"--update"}), kExitFailure);
        EXPECT_TRUE(requestLines_.empty());
        EXPECT_TRUE(output_.lines.empty());
        EXPECT_EQ(output_.errors, std::vector<Text>{"没有帐号: " + accountFile()});
        // The records of the first run are forgotten, yet a state file is still written, with its
        // header and no records.
        EXPECT_TRUE(readUpdateState(stateFile()).empty());
        EXPECT_TRUE(test::readFileBytes(stateFile()).starts_with("quorvel-state "));
    }
}

TEST_F(HeadlessUpdate, AUnicodeFileIsReadByConvertingItAndIsNeverRewritten) {
    // As Notepad saves "Unicode": UTF-16 little-endian after its byte-order mark.
    const std::u16string text = u"wang|pw3|测试.example.net|192.0.2.30\r\n";
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : text) {
        // Little-endian: the low byte of each UTF-16 unit comes before the high byte.
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    writeAccounts(utf16, {"wang", "pw3"});
    ASSERT_EQ(run({"--update"}), kExitSuccess);
    // The converted row is sent with its domain in GBK, the same bytes as kTest, and with no echo
    // because it has an address.
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kTest}));
    EXPECT_EQ(output_.lines, (std::vector<Text>{kTestDomain + " 更新成功!"}));
    EXPECT_EQ(test::readFileBytes(accountFile()), utf16);
    EXPECT_FALSE(std::filesystem::exists(accountFile() + ".bak"));
}

TEST_F(HeadlessUpdate, AnAccountFileThatCannotBeReadSendsNothingAndExitsWithOne) {
    std::filesystem::remove(accountFile());
    // A directory where the file should be makes the read fail with a reason the system gives.
    std::filesystem::create_directory(accountFile());
    ASSERT_EQ(run({"--update"}), kExitFailure);
    EXPECT_TRUE(requestLines_.empty());
    // The system's reason, in its words.
#ifdef _WIN32
    const Text reason = "是一个文件夹";
#else
    const Text reason = "Is a directory";
#endif
    EXPECT_EQ(output_.errors,
              std::vector<Text>{"无法读取帐号文件: " + accountFile() + " (" + reason + ")"});
}

TEST_F(HeadlessUpdate, AStateFileThatCannotBeWrittenFailsTheRun) {
    std::filesystem::create_directory(stateFile());
    ASSERT_EQ(run({"--update"}), kExitFailure);
    // The state is written only after all accounts were sent, so the failing write does not stop
    // any request.
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kHome, kOffice, kTest}));
    EXPECT_EQ(output_.lines.size(), 3u);
    EXPECT_EQ(output_.errors, std::vector<Text>{"无法写入状态文件: " + stateFile() +
                                                " (下次运行将重新发送所有帐号)"});
}

// A stop while a request is out: that request ends at once, no other starts, and the accounts
// that finished are saved.
TEST_F(HeadlessUpdate, AStopEndsTheRequestInFlightAndSavesWhatFinished) {
    provide(test::httpReply(200, "203.0.113.7"),
            {{"home.example.net", test::httpReply(401, "badauth")},
             {"office.example.org", test::silence()}});
    std::stop_source stop;
    HeadlessSettings patient = settings();
    // Timeouts long enough that only the stop can end the silent request within the test.
    patient.endpoints.timeouts = HttpTimeouts{600, 600, 600};
    // The run's exit code, set by the thread and read only after the join.
    int code = -1;
    std::thread runner([&] { code = run({"--update"}, patient, stop.get_token()); });
    ASSERT_TRUE(server_.waitForRequests(3));  // the echo, home's refusal, office's hanging request
    stop.request_stop();
    runner.join();
    EXPECT_EQ(code, kExitFailure);
    // The last account's request is never started once the stop comes.
    EXPECT_EQ(requestLines_, (std::vector<std::string>{kEchoLine, kHome, kOffice}));
    const UpdateState state = readUpdateState(stateFile());
    // Only home finished, as a held record; the stopped office account and the unsent one leave no
    // record.
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].account.domain, "home.example.net");
    EXPECT_EQ(state[0].kind, RecordKind::Held);
}

TEST_F(HeadlessUpdate, AnUnknownLongOptionOrOursMixedWithOthersIsAUsageErrorThatSendsNothing) {
    const std::vector<std::vector<Text>> cases = {
        {"--updat"},
        {"--force"},
        {"--update", "--update"},
        {"--update", "extra"},
        {"--update", "-platform", "offscreen"},
        {"--help", "--version"},
        {"--update", "--force", "--force"},
        {"--", "--update"},
        {"-platform", "offscreen", "--bogus"},
        {"--\xB2\xE2\xCA\xD4"},
    };
    for (const std::vector<Text>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Parsing alone already gives the usage error, before run() does anything.
        EXPECT_EQ(parseCommandLine(arguments).command, HeadlessCommand::UsageError);
        EXPECT_EQ(run(arguments), kExitUsageError);
        EXPECT_TRUE(requestLines_.empty());
        EXPECT_TRUE(output_.lines.empty());
        // The first error line is the reason, and the second starts the usage text.
        ASSERT_GE(output_.errors.size(), 2u);
        EXPECT_TRUE(output_.errors[1].starts_with("用法: quorvel")) << output_.errors[1];
    }
    // None of these runs, across all the cases, created a state file.
    EXPECT_FALSE(std::filesystem::exists(stateFile()));
}

// The toolkit's own options and a session manager's restore reach the window.
TEST_F(HeadlessUpdate, ArgumentsThatAreNoneOfOursOpenTheWindow) {
    const std::vector<std::vector<Text>> cases = {
        {},
        {"-platform", "offscreen"},
        {"-style", "fusion"},
        {"-session", "10d7c8e2b1a4000170981530600000010480039"},
        {"-u"},
        {"update"},
        {""},
        {"\xD5\xC5\xC8\xFD"},
    };
    for (const std::vector<Text>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Only the parse is checked, since run() would open the window for these.
        EXPECT_EQ(parseCommandLine(arguments).command, HeadlessCommand::Window);
    }
}

TEST_F(HeadlessUpdate, HelpNamesEveryCodeAndVersionPrintsTheVersion) {
    ASSERT_EQ(run({"--version"}), kExitSuccess);
    EXPECT_EQ(output_.lines, std::vector<Text>{"quorvel 9.8"});
    ASSERT_EQ(run({"--help"}), kExitSuccess);
    ASSERT_FALSE(output_.lines.empty());
    EXPECT_TRUE(output_.lines[0].starts_with("用法: quorvel"));
    // The last help line names the account file the fixture set up.
    EXPECT_EQ(output_.lines.back(), "帐号文件: " + accountFile());  // where this copy keeps it
    Text help;
    for (const Text& line : output_.lines) {
        help += line + "\n";
    }
    for (const char* code :
         {"good", "nochg", "badauth", "!donator", "notfqdn", "nohost", "numhost", "abuse",
          "badagent", "badsys", "dnserr", "911", "interror", "!yours", "!active", "HTTP 5xx"}) {
        // Each provider reply code has to be named somewhere in the joined help text.
        EXPECT_NE(help.find(code), Text::npos) << code;
    }
    EXPECT_TRUE(output_.errors.empty());
    EXPECT_TRUE(requestLines_.empty());
}

}  // namespace
}  // namespace quorvel
