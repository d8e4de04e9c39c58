// The bytes that the provider receives from updates, the same from every build: the exchanges of
// several updates written out as one text and compared with one expected text, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ddns/ddns_test_support.h"
#include "ddns/update_request.h"
#include "support/loopback_http_server.h"

namespace quorvel {
namespace {

// The text of one update's exchange: its name, then each request exactly as it arrived, with the
// provider's port (which changes from run to run) written as "<port>".
std::string exchangeText(const std::string& name, const test::LoopbackHttpServer& provider) {
    std::string text = "== " + name + "\n";
    const std::string port = ":" + std::to_string(provider.port());
    for (std::string request : provider.requests()) {
        for (std::size_t at = request.find(port); at != std::string::npos;
             at = request.find(port, at)) {
            request.replace(at, port.size(), ":<port>");
        }
        text += request;
    }
    return text;
}

// What the provider must receive, as the libcurl client has always sent it: HTTP/1.0, Host, the
// Basic credentials with the first request, User-Agent (the program's own, "Quorvel/<version>"),
// Accept, and nothing else.
const std::string kAgentAndAccept = "User-Agent: " + programUserAgent() +
                                    "\r\n"
                                    "Accept: */*\r\n"
                                    "\r\n";
const std::string kExpectedWire =
    "== answered good\n"
    "GET /dyndns/update?system=dyndns&hostname=home.example.net&myip=203.0.113.7&wildcard=OFF "
    "HTTP/1.0\r\n"
    "Host: 127.0.0.1:<port>\r\n"
    "Authorization: Basic dXNlcjpwYXNz\r\n" +
    kAgentAndAccept +
    // Refused with a challenge: the answer is the refusal, with no second try of any kind.
    "== answered 401 with a challenge\n"
    "GET /dyndns/update?system=dyndns&hostname=home.example.net&myip=&wildcard=OFF HTTP/1.0\r\n"
    "Host: 127.0.0.1:<port>\r\n"
    "Authorization: Basic dXNlcjp3cm9uZw==\r\n" +
    kAgentAndAccept +
    // GBK: 用户 is D3C3 BBA7, 密码 C3DC C2EB, 测试 B2E2 CAD4; the credentials' bytes as they are.
    "== Chinese account\n"
    "GET /dyndns/update?system=dyndns&hostname=\xB2\xE2\xCA\xD4.example.net&myip=&wildcard=OFF "
    "HTTP/1.0\r\n"
    "Host: 127.0.0.1:<port>\r\n"
    "Authorization: Basic 08O7pzrD3MLr\r\n" +
    kAgentAndAccept +
    // The credentials go along on the same host and port.
    "== redirected on the same host\n"
    "GET /dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF HTTP/1.0\r\n"
    "Host: 127.0.0.1:<port>\r\n"
    "Authorization: Basic dXNlcjpwYXNz\r\n" +
    kAgentAndAccept +
    "GET /dyndns/moved HTTP/1.0\r\n"
    "Host: 127.0.0.1:<port>\r\n"
    "Authorization: Basic dXNlcjpwYXNz\r\n" +
    kAgentAndAccept +
    // Another name of the same server is another host: it never sees them.
    "== redirected to another host\n"
    "GET /dyndns/update?system=dyndns&hostname=h&myip=&wildcard=OFF HTTP/1.0\r\n"
    "Host: 127.0.0.1:<port>\r\n"
    "Authorization: Basic dXNlcjpwYXNz\r\n" +
    kAgentAndAccept +
    "GET /landing HTTP/1.0\r\n"
    "Host: localhost:<port>\r\n" +
    kAgentAndAccept;

TEST(UpdateRequestWire, IsTheSameFromEveryBuild) {
    using Script = test::LoopbackHttpServer::Script;
    const auto answered = [](const test::Reply& reply) -> Script {
        return [reply](const std::string&) { return reply; };
    };
    // Redirects the update to `location`, where any "<port>" stands for the server's own port,
    // and answers "nochg" there.
    const auto redirecting = [](const std::string& location) {
        return [location](int port) -> Script {
            std::string there = location;
            if (const std::size_t at = there.find("<port>"); at != std::string::npos) {
                there.replace(at, 6, std::to_string(port));
            }
            return [there](const std::string& request) {
                return test::requestLine(request).starts_with("GET /dyndns/update")
                           ? test::httpReply(302, "good", true, "Location: " + there + "\r\n")
                           : test::httpReply(200, "nochg 203.0.113.7");
            };
        };
    };
    const auto always = [](Script script) { return [script](int) { return script; }; };
    const struct {
        std::string name;
        Text user, password, domain, ip;
        std::function<Script(int port)> script;
        Text verdict;
    } cases[] = {
        {"answered good", "user", "pass", "home.example.net", "203.0.113.7",
         always(answered(test::httpReply(200, "good 203.0.113.7"))), "更新成功!"},
        {"answered 401 with a challenge", "user", "wrong", "home.example.net", "",
         always(answered(test::httpReply(401, "badauth", true,
                                         "WWW-Authenticate: Basic realm=\"members\"\r\n"))),
         "用户名或密码出错,请检查!"},
        {"Chinese account", "用户", "密码", "测试.example.net", "",
         always(answered(test::httpReply(200, "good 203.0.113.7"))), "更新成功!"},
        {"redirected on the same host", "user", "pass", "h", "", redirecting("/dyndns/moved"),
         "域名IP和你外网IP已同步!"},
        {"redirected to another host", "user", "pass", "h", "",
         redirecting("http://localhost:<port>/landing"), "不是服务商的回答 (可能需要登录网络)"},
    };
    std::string wire;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackHttpServer provider;
        provider.answer(c.script(provider.port()));
        DdnsEndpoints endpoints;
        endpoints.update = provider.hostPort();
        EXPECT_EQ(updateHost(c.user, c.password, c.domain, c.ip, endpoints), c.verdict);
        wire += exchangeText(c.name, provider);
    }
    EXPECT_EQ(wire, kExpectedWire);
}

}  // namespace
}  // namespace quorvel
