// The main window's commands as a user drives them, offscreen: typing an account and adding it (or
// having it refused), the start-up address lookup, and one click on "一键更新" against the loopback
// provider.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "app/public_ip.h"
#include "ddns/ddns_test_support.h"
#include "platform/connectivity.h"
#include "platform/file_system.h"
#include "platform/linux/gbk.h"
#include "platform/message_box.h"
#include "support/box_recorder.h"
#include "support/hang_limit.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "ui/linux/main_window.h"

namespace quorvel {
namespace {

using test::kLimitMs;

QString q(const char16_t* text) {
    return QString::fromUtf16(text);
}

class MainWindowCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!systemReportsConnection()) {
            GTEST_SKIP() << "the start-up lookup needs a network interface other than loopback";
        }
        provider.answer([echo = echoReply()](const std::string& request) {
            // The probe and the echo both ask for "/"; the probe introduces itself apart.
            if (request.starts_with("GET / ") &&
                test::headerValue(request, "User-Agent") != std::string(kProbeUserAgent)) {
                return echo;
            }
            if (request.find("hostname=in-sync.example.net") != std::string::npos) {
                return test::httpReply(200, "nochg 203.0.113.9");
            }
            if (request.find("hostname=refused.example.net") != std::string::npos) {
                return test::httpReply(401, "badauth");
            }
            return test::httpReply(200, "good 203.0.113.9");
        });
        DdnsEndpoints endpoints;
        endpoints.update = endpoints.ipEcho = endpoints.probe = provider.hostPort();
        window = std::make_unique<MainWindow>(dir.file("peizhi.ini"), endpoints);
        window->runCreatedEvent();
        window->showCentred();
    }
    void TearDown() override {
        window.reset();
        publicIpText.clear();
    }
    // What the IP echo answers at start-up.
    virtual test::Reply echoReply() const { return test::httpReply(200, "203.0.113.9"); }

    QLineEdit* box(const char16_t* name) {
        return window->findChild<QLineEdit*>(QString::fromUtf16(name));
    }
    // ASCII arrives as key presses; other text as an input method commits it, as Chinese does.
    void type(const char16_t* name, const QString& text) {
        QLineEdit* entry = box(name);
        entry->clear();
        entry->setFocus();
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(entry, c.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QCoreApplication::sendEvent(entry, &commit);
            }
        }
    }
    void click(const char16_t* name) {
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromUtf16(name)),
                          Qt::LeftButton);
    }
    // Without an IP, the IP box keeps what it holds.
    void addAccount(const QString& user, const QString& password, const QString& domain,
                    const std::optional<QString>& ip) {
        type(u"编辑框_用户名", user);
        type(u"编辑框_密码", password);
        type(u"编辑框_域名", domain);
        if (ip) {
            type(u"编辑框_IP", *ip);
        }
        click(u"按钮1");
    }
    Text cell(int row, int column) { return window->accountList()->getCell(row, column); }

    test::LoopbackHttpServer provider;
    test::TempDir dir;
    test::BoxRecorder recorder;
    std::vector<MessageBoxRequest>& boxes = recorder.boxes;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowCommandsTest, StartUpFetchesThePublicAddressThatRowsWithoutAnIpShow) {
    EXPECT_EQ(publicIpText, "203.0.113.9");
    EXPECT_TRUE(boxes.empty());
    // The echo hears the program's own agent; the probe keeps its own.
    const std::vector<std::string> startUp = provider.requests();
    ASSERT_EQ(startUp.size(), 2u);
    EXPECT_EQ(test::headerValue(startUp[0], "User-Agent"), std::string(kProbeUserAgent));
    EXPECT_EQ(test::headerValue(startUp[1], "User-Agent"), DdnsEndpoints().userAgent);
    EXPECT_TRUE(DdnsEndpoints().userAgent.starts_with("Quorvel/"));
    addAccount(q(u"alice"), q(u"s3cret"), q(u"home.example.net"), q(u""));
    addAccount(q(u"bob"), q(u"pw"), q(u"office.example.net"), q(u"192.0.2.4"));
    EXPECT_EQ(window->accountList()->rowCount(), 2);
    EXPECT_EQ(cell(0, 3), "");
    EXPECT_EQ(cell(0, 4), "203.0.113.9");
    EXPECT_EQ(cell(1, 3), "192.0.2.4");
    EXPECT_EQ(cell(1, 4), "192.0.2.4");
    // The boxes keep what was typed.
    EXPECT_EQ(box(u"编辑框_用户名")->text(), q(u"bob"));
}

TEST_F(MainWindowCommandsTest, TypedTextBecomesGbkAndACharacterGbkLacksIsRefusedByName) {
    addAccount(q(u"用户€"), q(u"密码"), q(u"域名.example.net"), q(u""));
    ASSERT_EQ(window->accountList()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "\xD3\xC3\xBB\xA7\xA2\xE3");
    EXPECT_EQ(cell(0, 1), "\xC3\xDC\xC2\xEB");
    EXPECT_EQ(cell(0, 2), "\xD3\xF2\xC3\xFB.example.net");
    const std::size_t before = boxes.size();
    // "😀" has no GBK form: the file could not keep it.
    addAccount(q(u"用户"), q(u"密码😀"), q(u"域名.example.net"), q(u""));
    EXPECT_EQ(window->accountList()->rowCount(), 1);
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_NE(boxes.back().text.find("\x94\x39\xFC\x36"), Text::npos) << boxes.back().text;
}

TEST_F(MainWindowCommandsTest, AMissingFieldShowsTheBoxAndAddsNothing) {
    addAccount(q(u"alice"), q(u""), q(u"home.example.net"), q(u""));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "用户名密码或域名未填写！");
    EXPECT_EQ(boxes[0].title, "请填写完整！");
    EXPECT_EQ(window->accountList()->rowCount(), 0);
}

// Typed as a user types, or pasted: the box keeps at most 15 characters, then the add refuses
// what is not a dotted IPv4 address.
TEST_F(MainWindowCommandsTest, AnIpThatIsNotADottedIpv4AddressIsRefusedWithABox) {
    const struct {
        const char* typed;
        bool paste;
        const char* kept;  // what the box holds when the add reads it
    } cases[] = {
        {"not-an-ip!!", false, "not-an-ip!!"},
        {"2001:db8::1234:5678", false, "2001:db8::1234:"},
        {"2001:db8::1234:5678", true, "2001:db8::1234:"},
        {"1.2.3", false, "1.2.3"},
        {"1.2.3.4.", false, "1.2.3.4."},
        {"256.1.1.1", false, "256.1.1.1"},
        {"01.2.3.4", false, "01.2.3.4"},
        {" 1.2.3.4", true, " 1.2.3.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paste ? "pasted " : "typed ") + c.typed);
        boxes.clear();
        if (c.paste) {
            type(u"编辑框_IP", q(u""));
            QApplication::clipboard()->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(box(u"编辑框_IP"), Qt::Key_V, Qt::ControlModifier);
            addAccount(q(u"alice"), q(u"pw"), q(u"home.example.net"), std::nullopt);
        } else {
            addAccount(q(u"alice"), q(u"pw"), q(u"home.example.net"), QString::fromLatin1(c.typed));
        }
        EXPECT_EQ(box(u"编辑框_IP")->text(), QString::fromLatin1(c.kept));
        EXPECT_EQ(window->accountList()->rowCount(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "IP 必须是 IPv4 地址 (如 1.2.3.4), 或不填！");
        EXPECT_EQ(boxes[0].title, "信息：");
        EXPECT_EQ(boxes[0].icon, MessageIcon::Information);
    }
    boxes.clear();
    addAccount(q(u"alice"), q(u"pw"), q(u"home.example.net"), q(u"192.0.2.4"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(window->accountList()->rowCount(), 1);
}

TEST_F(MainWindowCommandsTest, AnAccountAlreadyListedIsRefusedWithABoxNamingItsRow) {
    addAccount(q(u"alice"), q(u"s3cret"), q(u"home.example.net"), q(u""));
    addAccount(q(u"bob"), q(u"pw"), q(u"Office.Example.net"), q(u""));
    ASSERT_TRUE(boxes.empty());
    // Another password and IP, the domain in other letters: still the same account.
    addAccount(q(u"bob"), q(u"other"), q(u"office.example.NET"), q(u"192.0.2.4"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "这个帐号已在列表第 2 行 (Office.Example.net), 不能重复添加！");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(window->accountList()->rowCount(), 2);
    EXPECT_EQ(cell(1, 1), "pw");
    // Another user of the same domain is another account.
    addAccount(q(u"carol"), q(u"pw"), q(u"home.example.net"), q(u""));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(window->accountList()->rowCount(), 3);
}

// A portal that answers in the echo's place: its page is no address, so there is none, and a row
// added without an IP shows nothing in its status.
class MainWindowBehindAPortalTest : public MainWindowCommandsTest {
  protected:
    test::Reply echoReply() const override {
        return test::httpReply(200,
                               "<html><head><title>Login</title></head><body><form "
                               "action=\"/auth\">good 203.0.113.9</form></body></html>\r\n");
    }
};

TEST_F(MainWindowBehindAPortalTest, ALoginPageAsTheEchoGivesNoAddressAndAnEmptyStatus) {
    EXPECT_EQ(publicIpText, "");
    EXPECT_TRUE(boxes.empty()) << "the Internet is there: no offline box";
    addAccount(q(u"alice"), q(u"s3cret"), q(u"home.example.net"), q(u""));
    addAccount(q(u"bob"), q(u"pw"), q(u"office.example.net"), q(u"192.0.2.4"));
    ASSERT_EQ(window->accountList()->rowCount(), 2);
    EXPECT_EQ(cell(0, 4), "");
    EXPECT_EQ(cell(1, 4), "192.0.2.4");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowCommandsTest, OneClickUpdateWritesEachRowsVerdictIntoItsStatus) {
    addAccount(q(u"a"), q(u"p"), q(u"home.example.net"), q(u""));
    addAccount(q(u"b"), q(u"p"), q(u"in-sync.example.net"), q(u"192.0.2.1"));
    addAccount(q(u"c"), q(u"wrong"), q(u"refused.example.net"), q(u""));
    const std::size_t before = provider.requests().size();
    click(u"按钮2");
    QTRY_VERIFY_WITH_TIMEOUT(
        provider.requests().size() == before + 3 && cell(2, 4) == "用户名或密码出错,请检查!",
        kLimitMs);
    EXPECT_EQ(cell(0, 4), "更新成功!");
    EXPECT_EQ(cell(1, 4), "域名IP和你外网IP已同步!");
    const std::vector<std::string> requests = provider.requests();
    EXPECT_TRUE(requests[before].starts_with(
        "GET /dyndns/update?system=dyndns&hostname=home.example.net&myip=&wildcard=OFF "));
    EXPECT_TRUE(requests[before + 1].starts_with(
        "GET /dyndns/update?system=dyndns&hostname=in-sync.example.net&myip=192.0.2.1&"
        "wildcard=OFF "));
    EXPECT_TRUE(requests[before + 2].starts_with(
        "GET /dyndns/update?system=dyndns&hostname=refused.example.net&myip=&wildcard=OFF "));
}

// An installed copy whose settings folder cannot be made (a file stands in its place) says so
// before the window shows, works for the session, and writes nothing anywhere at the close.
TEST(MainWindowFiles, AnInstalledCopyThatCannotKeepItsFilesSaysSoAndSavesNothing) {
    test::TempDir dir;
    const std::string blocked = dir.file("blocked");
    test::writeFileBytes(blocked, "");
    const test::ScopedEnv config("XDG_CONFIG_HOME", blocked);
    const std::string besideTheTests = runDirectory() + "/peizhi.ini";
    ASSERT_FALSE(std::filesystem::exists(besideTheTests));
    setProgramCopy(ProgramCopy::Installed);
    test::BoxRecorder recorder;
    test::RefusedPort offline;
    {
        MainWindow window({}, test::refusedEndpoints(offline));
        window.runCreatedEvent();
        ASSERT_FALSE(recorder.boxes.empty());
        EXPECT_EQ(recorder.boxes[0].text,
                  "无法保存帐号: " + blocked + "/quorvel (无法创建或写入这个文件夹)");
        EXPECT_EQ(recorder.boxes[0].icon, MessageIcon::Error);
        window.accountList()->insertRow("u");
        window.showCentred();
        window.close();
    }
    setProgramCopy(ProgramCopy::Portable);
    EXPECT_FALSE(std::filesystem::exists(besideTheTests));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"blocked"});
}

}  // namespace
}  // namespace quorvel
