// One update request against the loopback test provider: the exact bytes on the wire, the URLs
// that are never fetched, proxies and redirects, and the status text of every kind of answer.
#include "ddns/update_request.h"

#include <gtest/gtest.h>

#include <list>

#include "ddns/ddns_test_support.h"
#include "support/loopback_http_server.h"

namespace quorvel {
namespace {

using namespace std::string_literals;

// Through a proxy the two clients differ only in what the proxy alone reads: WinINet names the
// default port in the request's absolute URL, and libcurl asks the proxy to keep the connection.
#ifdef _WIN32
constexpr char kProxiedAuthority[] = "members.example.invalid:80";
constexpr char kProxyConnection[] = "";
#else
constexpr char kProxiedAuthority[] = "members.example.invalid";
constexpr char kProxyConnection[] = "Proxy-Connection: Keep-Alive\r\n";
#endif

// The request that the provider must see for a target and Basic credentials (base64 of
// "user:password"; empty for a request without them).
std::string expectedRequest(const std::string& target, const std::string& hostPort,
                            const std::string& basic) {
    const std::string start = "GET " + target + " HTTP/1.0\r\nHost: " + hostPort + "\r\n";
    const std::string authorization = basic.empty() ? "" : "Authorization: Basic " + basic + "\r\n";
    // The window's updates name the program, as the headless run's do.
    const std::string agentAndAccept = "User-Agent: " + programUserAgent() + "\r\nAccept: */*\r\n";
    return start + authorization + agentAndAccept + "\r\n";
}

// A provider that asks for Basic credentials when a request brings none, and otherwise answers
// as the script says.
test::LoopbackHttpServer::Script challengingUnlessAuthorised(
    test::LoopbackHttpServer::Script then) {
    return [then](const std::string& request) {
        return test::headerValue(request, "Authorization")
                   ? then(request)
                   : test::httpReply(401, "badauth", true,
                                     "WWW-Authenticate: Basic realm=\"members\"\r\n");
    };
}

test::Reply good(const std::string&) {
    return test::httpReply(200, "good 127.0.0.1");
}

constexpr char kUpdated[] = "更新成功!";
constexpr char kInSync[] = "域名IP和你外网IP已同步!";
constexpr char kBadauth[] = "用户名或密码出错,请检查!";
constexpr char kNotMade[] = "请求未能完成";
constexpr char kPortal[] = "不是服务商的回答 (可能需要登录网络)";

DdnsEndpoints at(const std::string& host) {
    DdnsEndpoints endpoints;
    endpoints.update = host;
    return endpoints;
}

TEST(UpdateRequest, SendsTheAccountUnescapedExceptSpacesAndCutAtHash) {
    const struct {
        const char* name;
        Text user, password, domain, ip;
        std::string target;
        std::string basic;
    } cases[] = {
        {"typical", "user", "pass", "home.example.net", "203.0.113.7",
         "/dyndns/update?system=dyndns&hostname=home.example.net&myip=203.0.113.7&wildcard=OFF",
         "dXNlcjpwYXNz"},
        {"empty ip keeps the key", "user", "pass", "home.example.net", "",
         "/dyndns/update?system=dyndns&hostname=home.example.net&myip=&wildcard=OFF",
         "dXNlcjpwYXNz"},
        {"colon and at in the password", "user", "pa:ss@x", "h", "",
         "/dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF", "dXNlcjpwYTpzc0B4"},
        {"at in the user name", "us@er", "pass", "h", "",
         "/dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF", "dXNAZXI6cGFzcw=="},
        // "us:er" + ":" + "pass" splits as "us" and "er:pass": the same credentials on the wire.
        {"colon in the user name", "us:er", "pass", "h", "",
         "/dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF", "dXM6ZXI6cGFzcw=="},
        // The credentials reach the provider's host as typed, whatever they hold, and only in
        // the Authorization header.
        {"slash in the user name", "u/10", "password", "h", "",
         "/dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF", "dS8xMDpwYXNzd29yZA=="},
        {"slash, question mark, hash and backslash in the password", "user", "p/w?x#y\\z", "h", "",
         "/dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF", "dXNlcjpwL3c/eCN5XHo="},
        {"every separator in both", "us\\er?#/", "pa@ss:/", "h", "1.2.3.4",
         "/dyndns/update?system=dyndns&hostname=h&myip=1.2.3.4&wildcard=OFF",
         "dXNcZXI/Iy86cGFAc3M6Lw=="},
        {"hash in the domain drops the rest", "user", "pass", "home#x.example.net", "1.2.3.4",
         "/dyndns/update?system=dyndns&hostname=home", "dXNlcjpwYXNz"},
        {"hash in the ip drops the rest", "user", "pass", "h", "1.2.3.4#5",
         "/dyndns/update?system=dyndns&hostname=h&myip=1.2.3.4", "dXNlcjpwYXNz"},
        {"spaces", "my user", "p w", "a b", " ",
         "/dyndns/update?system=dyndns&hostname=a%20b&myip=%20&wildcard=OFF", "bXkgdXNlcjpwIHc="},
        {"ampersand and equals sign raw", "user", "pass", "a&b=c", "x=y",
         "/dyndns/update?system=dyndns&hostname=a&b=c&myip=x=y&wildcard=OFF", "dXNlcjpwYXNz"},
        // GBK: 用户 is D3C3 BBA7, 密码 C3DC C2EB, 测试 B2E2 CAD4.
        {"high bytes raw", "用户", "密码", "测试.example.net", "",
         "/dyndns/update?system=dyndns&hostname=\xB2\xE2\xCA\xD4.example.net&myip=&wildcard=OFF",
         "08O7pzrD3MLr"},
    };
    // Every provider stays up to the end, so that no case gets the port of an earlier one: a
    // client that kept credentials for a host and port could not hide it then.
    std::list<test::LoopbackHttpServer> providers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttpServer& provider = providers.emplace_back();
        provider.answer(challengingUnlessAuthorised(good));
        EXPECT_EQ(updateHost(c.user, c.password, c.domain, c.ip, at(provider.hostPort())),
                  "更新成功!");
        EXPECT_EQ(provider.requests(), std::vector<std::string>{expectedRequest(
                                           c.target, provider.hostPort(), c.basic)});
    }
}

TEST(UpdateRequest, FetchesOnlyAccountsWithinTheLimitsAndWithoutLineBreaks) {
    const std::size_t fixedTarget =
        Text("/dyndns/update?system=dyndns&hostname=&myip=&wildcard=OFF").size();
    const struct {
        const char* name;
        Text user, password, domain, ip;
        bool fetched;
    } cases[] = {
        {"password of 127 bytes", "user", Text(127, 'p'), "h", "", true},
        {"password of 128 bytes", "user", Text(128, 'p'), "h", "", false},
        {"password of 500 bytes", "user", Text(500, 'p'), "h", "", false},
        {"user name of 127 bytes", Text(127, 'u'), "pass", "h", "", true},
        {"user name of 128 bytes", Text(128, 'u'), "pass", "h", "", false},
        {"target of 2047 bytes", "user", "pass", Text(2047 - fixedTarget, 'd'), "", true},
        {"target of 2048 bytes", "user", "pass", Text(2048 - fixedTarget, 'd'), "", false},
        {"line feed in the user name", "us\ner", "pass", "h", "", false},
        {"carriage return in the password", "user", "pa\rss", "h", "", false},
        {"header injected through the domain", "user", "pass", "h\r\nX-Injected: 1", "", false},
        {"line feed in the ip", "user", "pass", "h", "1.2.3.4\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttpServer provider;  // answers "good" to whatever arrives
        const Text verdict =
            updateHost(c.user, c.password, c.domain, c.ip, at(provider.hostPort()));
        EXPECT_EQ(verdict, c.fetched ? kUpdated : kNotMade);
        EXPECT_EQ(provider.requests().size(), c.fetched ? 1u : 0u);
    }
}

TEST(UpdateRequest, GoesThroughTheProxyOfTheEnvironmentWithTheAbsoluteUrl) {
    test::LoopbackHttpServer proxy;
    proxy.answer(challengingUnlessAuthorised(good));
    // The host never needs resolving: the proxy stands for it. ".invalid" keeps it off the
    // Internet even if the proxy were not used.
    const test::ScopedEnv viaProxy("http_proxy", "http://" + proxy.hostPort());
    const test::ScopedEnv noBypass("no_proxy", std::nullopt);
    const test::ScopedEnv noBypassUpper("NO_PROXY", std::nullopt);
    EXPECT_EQ(updateHost("user", "pass", "home.example.net", "", at("members.example.invalid")),
              "更新成功!");
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET http://" + std::string(kProxiedAuthority) +
                               "/dyndns/update?system=dyndns&hostname=home.example.net&myip=&"
                               "wildcard=OFF HTTP/1.0\r\n"
                               "Host: members.example.invalid\r\n"
                               "Authorization: Basic dXNlcjpwYXNz\r\n"
                               "User-Agent: " +
                               programUserAgent() + "\r\n" + "Accept: */*\r\n" + kProxyConnection +
                               "\r\n");
}

TEST(UpdateRequest, WithoutProxyTheRequestLineHoldsOnlyTheTarget) {
    const test::ScopedEnv noProxy("http_proxy", std::nullopt);
    test::LoopbackHttpServer provider;
    EXPECT_EQ(updateHost("user", "pass", "h", "", at(provider.hostPort())), "更新成功!");
    ASSERT_EQ(provider.requests().size(), 1u);
    EXPECT_EQ(test::requestLine(provider.requests()[0]),
              "GET /dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF HTTP/1.0");
}

TEST(UpdateRequest, FollowsARedirectOnTheSameServerWithTheCredentials) {
    test::LoopbackHttpServer provider;
    provider.answer(challengingUnlessAuthorised([](const std::string& request) {
        // The redirect's own body must not count: only the final response does.
        return test::requestLine(request).starts_with("GET /dyndns/update")
                   ? test::httpReply(302, "nochg", true, "Location: /dyndns/moved?step=2\r\n")
                   : test::httpReply(200, "good 203.0.113.7");
    }));
    EXPECT_EQ(updateHost("user", "pass", "h", "", at(provider.hostPort())), "更新成功!");
    std::vector<std::string> seen;
    for (const std::string& request : provider.requests()) {
        seen.push_back(test::requestLine(request) + " | " +
                       test::headerValue(request, "Authorization").value_or("none"));
    }
    const std::string update =
        "GET /dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF HTTP/1.0 | ";
    const std::string moved = "GET /dyndns/moved?step=2 HTTP/1.0 | ";
    const std::string basic = "Basic dXNlcjpwYXNz";
    EXPECT_EQ(seen, (std::vector<std::string>{update + basic, moved + basic}));
}

TEST(UpdateRequest, FollowsARedirectToAnotherPortWithoutTheCredentials) {
    test::LoopbackHttpServer elsewhere;
    elsewhere.answerAlways(test::httpReply(200, "nochg 203.0.113.7"));
    test::LoopbackHttpServer provider;
    const test::Reply away = test::httpReply(
        302, "good", true, "Location: http://" + elsewhere.hostPort() + "/landing\r\n");
    provider.answer(challengingUnlessAuthorised([away](const std::string&) { return away; }));
    // Whatever the other host says, it does not speak for the provider.
    EXPECT_EQ(updateHost("user", "pass", "h", "", at(provider.hostPort())), kPortal);
    EXPECT_EQ(provider.requests().size(), 1u);
    const std::vector<std::string> moved = elsewhere.requests();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(test::requestLine(moved[0]), "GET /landing HTTP/1.0");
    EXPECT_EQ(test::headerValue(moved[0], "Authorization"), std::nullopt);
    EXPECT_EQ(moved[0].find("dXNlcjpwYXNz"), std::string::npos);
}

TEST(UpdateRequest, ARedirectLoopEndsBoundedWithTheFailure) {
    test::LoopbackHttpServer provider;
    // Every answer says "good", so only a loop given up on yields the failure.
    provider.answerAlways(test::httpReply(302, "good", true, "Location: /dyndns/update?again\r\n"));
    EXPECT_EQ(updateHost("user", "pass", "h", "", at(provider.hostPort())), kNotMade);
    const std::size_t requests = provider.requests().size();
    EXPECT_GE(requests, 2u);  // the redirect was followed
    EXPECT_LE(requests, 50u);
}

test::Reply cutAfterBody(test::Reply reply, std::size_t bodyBytesSent) {
    reply.closeAfter = reply.bytes.find("\r\n\r\n") + 4 + bodyBytesSent;
    return reply;
}

// The typed answer of the final response decides: its status, its host and the code that its
// body begins with. A word anywhere else in a page says nothing.
TEST(UpdateStatus, ReadsTheTypedAnswerOfTheFinalResponse) {
    const std::string longBody = std::string(199996, 'x') + "good";
    const std::string fault = ", 30 分钟后再试";
    const struct {
        const char* name;
        test::Reply reply;
        Text expected;
    } cases[] = {
        {"nochg", test::httpReply(200, "nochg 203.0.113.7"), kInSync},
        {"good", test::httpReply(200, "good 203.0.113.7"), kUpdated},
        {"nochg before good", test::httpReply(200, "nochg good"), kInSync},
        {"good before nochg", test::httpReply(200, "good\nnochg"), kUpdated},
        {"good inside a longer word", test::httpReply(200, "notgoodatall"), kPortal},
        {"good in a login page",
         test::httpReply(200, "<html><body>Please log in. Have a good day</body></html>"), kPortal},
        {"good in an error page",
         test::httpReply(404, "<html><body>Not found. goodbye</body></html>"),
         "不是服务商的回答 (HTTP 404)"},
        {"good after Chinese text", test::httpReply(200, "更新 good"), kPortal},
        {"capitals", test::httpReply(200, "GOOD NOCHG"), kPortal},
        {"mixed case", test::httpReply(200, "Good NoChg gOOD"), kPortal},
        {"refused login", test::httpReply(200, "badauth"), kBadauth},
        {"nohost", test::httpReply(200, "nohost"), "域名不存在或不属于该用户 (nohost)"},
        {"abuse", test::httpReply(200, "abuse"), "域名因更新过于频繁被封禁 (abuse)"},
        {"!donator", test::httpReply(200, "!donator"), "该功能只对付费用户开放 (!donator)"},
        {"911", test::httpReply(200, "911"), "服务商故障 (911)" + fault},
        {"dnserr", test::httpReply(200, "dnserr"), "服务商故障 (dnserr)" + fault},
        {"first byte zero", test::httpReply(200, "\0good nochg"s), kPortal},
        {"g as the second byte of a character", test::httpReply(200, "\xB9\x67ood"), kPortal},
        {"401 with good", test::httpReply(401, "good"), "不是服务商的回答 (HTTP 401)"},
        {"500 with nochg", test::httpReply(500, "nochg"), "服务商出错 (HTTP 500)" + fault},
        {"500 with a page", test::httpReply(500, "<html>oops</html>"),
         "服务商出错 (HTTP 500)" + fault},
        {"401 with a refusal", test::httpReply(401, "badauth"), kBadauth},
        {"no Content-Length", test::httpReply(200, "good 203.0.113.7", false), kUpdated},
        {"no Content-Length, nochg", test::httpReply(200, "nochg", false), kInSync},
        {"zero byte before good", test::httpReply(200, "junk\0good"s), kPortal},
        {"zero byte after good", test::httpReply(200, "good\0junk"s), kUpdated},
        {"zero byte before good, no Content-Length", test::httpReply(200, "x\0good"s, false),
         kPortal},
        {"empty body", test::httpReply(200, ""), kPortal},
        {"good at the end of 200000 bytes", test::httpReply(200, longBody), kPortal},
        {"200000 bytes, no Content-Length", test::httpReply(200, longBody, false), kPortal},
        // A response whose headers arrived is read by what of its body arrived.
        {"closed after goo", cutAfterBody(test::httpReply(200, "good 203.0.113.7"), 3), kPortal},
        {"closed after good", cutAfterBody(test::httpReply(200, "good 203.0.113.7"), 4), kUpdated},
        {"closed after the headers", cutAfterBody(test::httpReply(200, "good"), 0), kPortal},
        {"closed without an answer", test::Reply{"good", false, 0}, kNotMade},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttpServer provider;
        provider.answerAlways(c.reply);
        EXPECT_EQ(updateHost("user", "pass", "h", "", at(provider.hostPort())), c.expected);
        EXPECT_EQ(provider.requests().size(), 1u);
    }
}

// A provider (or a portal in between) that never ends its answer: the status of its first bytes
// is the result, and the run goes on.
TEST(UpdateStatus, AnEndlessAnswerIsJudgedByItsFirstBytes) {
    // All cases run in one child: on Windows a child runs the whole test again up to its first
    // child body.
    const test::ChildOutcome outcome = test::runInChild([] {
        Text verdicts;
        for (const std::string start :
             {"good 127.0.0.1\n", "nochg 127.0.0.1\n", "<html>x</html>"}) {
            test::LoopbackHttpServer provider;
            provider.answerAlways(test::endlessReply(start, std::string(4096, ' ')));
            verdicts += updateHost("user", "pass", "h", "", at(provider.hostPort())) + ";";
        }
        return verdicts;
    });
    ASSERT_TRUE(outcome.finished) << "an update with an endless answer did not end: "
                                  << outcome.failure;
    EXPECT_EQ(outcome.report, Text(kUpdated) + ";" + kInSync + ";" + kPortal + ";");
}

// Each way of not getting an answer says so, and none of them blames the password.
TEST(UpdateStatus, AFailedFetchSaysWhatFailed) {
    test::RefusedPort refused;
    test::LoopbackHttpServer silent;
    silent.answerAlways(test::silence());
    test::LoopbackHttpServer headersOnly;  // announces a body and never sends it
    headersOnly.answerAlways(
        test::Reply{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n", /*hang=*/true});
    DdnsEndpoints quick;
    // Short time-outs only shorten the wait for the silent servers; they decide no verdict.
    quick.timeouts = HttpTimeouts{5, 1};
    const struct {
        const char* name;
        std::string host;
        Text expected;
    } cases[] = {
        {"refused connection", refused.hostPort(), "无法连接服务商"},
        {"unresolvable host", "nonexistent.invalid", "无法解析服务商的域名"},
        {"silent server", silent.hostPort(), "服务商未及时回答"},
        // The headers arrived: an answer with an empty body, which holds no code.
        {"body never sent", headersOnly.hostPort(), kPortal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quick.update = c.host;
        EXPECT_EQ(updateHost("user", "pass", "h", "", quick), c.expected);
    }
    EXPECT_EQ(silent.requests().size(), 1u);
    EXPECT_EQ(headersOnly.requests().size(), 1u);
}

}  // namespace
}  // namespace quorvel
