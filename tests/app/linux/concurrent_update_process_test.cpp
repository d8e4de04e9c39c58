// Two "quorvel --update" runs on one account file at once, as a timer's run and a user's may meet:
// the second waits for the first's records and sends nothing that the first just sent.
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "ddns/state_lock.h"
#include "ddns/update_state.h"
#include "platform/file_lock.h"
#include "process_harness.h"
#include "support/gate.h"

namespace quorvel::test {
namespace {

const std::string kEchoRequest = "GET http://ip.3322.net/";
const std::string kHomeRequest =
    "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=home.example.net"
    "&myip=192.0.2.10&wildcard=OFF";
const std::string kOfficeRequest =
    "GET http://members.3322.net/dyndns/update?system=dyndns&hostname=office.example.org"
    "&myip=&wildcard=OFF";

// Whether the process has the file open: one of its descriptors is that file.
bool hasOpen(pid_t pid, const std::string& path) {
    struct stat wanted {};
    if (::stat(path.c_str(), &wanted) != 0) {
        return false;
    }
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat open {};
        if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == wanted.st_dev &&
            open.st_ino == wanted.st_ino) {
            return true;
        }
    }
    return false;
}

// Two installed copies (each with its own output files) that share the user's settings folder,
// and so one account file and one state file.
class ConcurrentUpdates : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(settings_);
        writeFileBytes(settings_ + "/peizhi.ini",
                       "zhang|pw1|home.example.net|192.0.2.10\r\nli|pw2|office.example.org|\r\n");
        ::chmod((settings_ + "/peizhi.ini").c_str(), 0600);
        for (Installation* copy : {&first_, &second_}) {
            copy->becomeInstalledCopy();
            copy->ownEnvironment = {"XDG_CONFIG_HOME=" + shared_.file("config")};
            copy->arguments = {"--update"};
        }
    }

    // A test that failed with the gate shut leaves an answer waiting there, which the server
    // would wait for at its end.
    void TearDown() override { homeAnswer_.open(); }

    // The provider answers at once, but for home's update, which waits until the gate opens.
    void holdHomeUntilOpen() {
        proxy_.answer([this](const std::string& request) {
            if (request.starts_with("GET http://ip.3322.net/ ")) {
                return httpReply(200, "203.0.113.7\n");
            }
            if (request.find("hostname=home.") != std::string::npos) {
                homeAnswer_.passWhenOpen();
            }
            return httpReply(200, "good 203.0.113.7");
        });
    }

    // Whether home's request of the run has come to the gate. The provider holds its lock while
    // an answer waits there, so nothing of it is asked until the gate opens.
    bool homeIsHeld(Child& run) const {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (homeAnswer_.reached() == 0 && run.running() &&
               std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return homeAnswer_.reached() == 1;
    }

    // Whether the run has come to wait for the state's lock, which the first run holds while its
    // request is out: it opens the lock file only to take its lock, so once it has the file open,
    // it is waiting. False when the run ended, or after a generous bound.
    bool waitsForTheLock(Child& run) const {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!hasOpen(run.pid(), lockFile_) && run.running() &&
               std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return run.running() && hasOpen(run.pid(), lockFile_);
    }

    std::unique_ptr<Child> start(const Installation& copy) const {
        return copy.start(std::nullopt, {"http_proxy=http://" + proxy_.hostPort(), "no_proxy="});
    }

    std::vector<std::string> requestLines() const {
        std::vector<std::string> lines;
        for (const std::string& request : proxy_.requests()) {
            lines.push_back(request.substr(0, request.find(" HTTP/")));
        }
        return lines;
    }

    TempDir shared_;
    const std::string settings_ = shared_.file("config") + "/quorvel";
    const std::string lockFile_ = settings_ + "/" + kStateLockFileName;
    Gate homeAnswer_;
    Installation first_;
    Installation second_;
    LoopbackHttpServer proxy_;
};

TEST_F(ConcurrentUpdates, TheSecondRunWaitsForTheFirstsRecordsAndSendsNothingTwice) {
    holdHomeUntilOpen();
    const auto firstRun = start(first_);
    ASSERT_TRUE(homeIsHeld(*firstRun)) << first_.errors();

    const auto secondRun = start(second_);
    ASSERT_TRUE(waitsForTheLock(*secondRun)) << second_.errors();
    EXPECT_EQ(FileLock(lockFile_).tryTake(), LockAttempt::HeldByOther);

    homeAnswer_.open();
    const std::optional<int> firstStatus = firstRun->waitForExit();
    const std::optional<int> secondStatus = secondRun->waitForExit();
    EXPECT_TRUE(exitedWith(firstStatus, 0)) << describe(firstStatus) << first_.errors();
    EXPECT_TRUE(exitedWith(secondStatus, 0)) << describe(secondStatus) << second_.errors();
    // Each account once, by the first run; the second asked only for the public address to
    // compare the first's records with. Had it not waited, it would have read no record and sent
    // both accounts again.
    EXPECT_EQ(requestLines(),
              (std::vector<std::string>{kEchoRequest, kHomeRequest, kOfficeRequest, kEchoRequest}));
    EXPECT_EQ(readFileBytes(first_.dir().file("quorvel.out")),
              u8(u8"home.example.net 更新成功!\noffice.example.org 更新成功!\n"));
    EXPECT_EQ(readFileBytes(second_.dir().file("quorvel.out")), "");
    EXPECT_EQ(first_.errors() + second_.errors(), "");
    const UpdateState state = readUpdateState(settings_ + "/quorvel-state.txt");
    ASSERT_EQ(state.size(), 2u);
    EXPECT_EQ(state[0].address, "192.0.2.10");
    EXPECT_EQ(state[1].address, "203.0.113.7");
    struct stat lock {};
    ASSERT_EQ(::stat(lockFile_.c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777, 0600u);
}

// A stop while another run holds the records ends the waiting run as killed, and it leaves the
// records to the run that holds them.
TEST_F(ConcurrentUpdates, AKillEndsAWaitingRunWithoutTouchingTheRecords) {
    holdHomeUntilOpen();
    const auto firstRun = start(first_);
    ASSERT_TRUE(homeIsHeld(*firstRun)) << first_.errors();
    const auto secondRun = start(second_);
    ASSERT_TRUE(waitsForTheLock(*secondRun)) << second_.errors();

    secondRun->signal(SIGTERM);
    const std::optional<int> killed = secondRun->waitForExit();
    EXPECT_TRUE(killed && WIFSIGNALED(*killed) && WTERMSIG(*killed) == SIGTERM)
        << describe(killed) << second_.errors();
    EXPECT_EQ(readFileBytes(second_.dir().file("quorvel.out")), "");
    EXPECT_FALSE(std::filesystem::exists(settings_ + "/quorvel-state.txt"));

    homeAnswer_.open();
    const std::optional<int> firstStatus = firstRun->waitForExit();
    EXPECT_TRUE(exitedWith(firstStatus, 0)) << describe(firstStatus) << first_.errors();
    EXPECT_EQ(requestLines(),
              (std::vector<std::string>{kEchoRequest, kHomeRequest, kOfficeRequest}));
    EXPECT_EQ(readUpdateState(settings_ + "/quorvel-state.txt").size(), 2u);
}

}  // namespace
}  // namespace quorvel::test
