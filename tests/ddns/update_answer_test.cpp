// Reading the provider's answer: the code its body begins with, where it came from, its status,
// and what it means for the account and for the line that reports it.
#include "ddns/update_answer.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The URL that readUpdateAnswer compares each response against. Its host and its implicit port 80
// match responseOf's defaults, so only cases that pass another host or port differ from it.
constexpr char kUrl[] = "http://members.example.net/dyndns/update?hostname=a";

// A response whose transport succeeded, so the reading depends only on the status, the host, the
// port and the body. The body's characters are copied into the response's byte container.
HttpResponse responseOf(int status, const std::string& body,
                        const Text& host = "members.example.net", int port = 80) {
    HttpResponse response;
    response.failure = HttpFailure::None;
    response.status = status;
    response.host = host;
    response.port = port;
    response.body.assign(body.begin(), body.end());
    return response;
}

// The code must be the body's first word. Leading spaces, tabs and line breaks are skipped, and
// the word must match in lowercase exactly. A word that continues past a code, such as "goodput",
// yields None. The address is the word after the code, and is empty when none follows.
TEST(UpdateAnswer, ReadsTheCodeThatTheBodyBeginsWith) {
    const struct {
        const char* body;
        ReturnCode code;
        const char* address;
    } cases[] = {
        {"good 203.0.113.7", ReturnCode::Good, "203.0.113.7"},
        {"nochg 203.0.113.7\n", ReturnCode::Nochg, "203.0.113.7"},
        {"\r\n  good\t2001:db8::1", ReturnCode::Good, "2001:db8::1"},
        {"good", ReturnCode::Good, ""},
        {"badauth", ReturnCode::Badauth, ""},
        {"!donator", ReturnCode::NotDonator, ""},
        {"notfqdn", ReturnCode::Notfqdn, ""},
        {"nohost\n", ReturnCode::Nohost, ""},
        {"numhost", ReturnCode::Numhost, ""},
        {"abuse", ReturnCode::Abuse, ""},
        {"badagent", ReturnCode::Badagent, ""},
        {"badsys", ReturnCode::Badsys, ""},
        {"dnserr", ReturnCode::Dnserr, ""},
        {"911", ReturnCode::Emergency, ""},
        {"interror", ReturnCode::Interror, ""},
        {"!yours", ReturnCode::NotYours, ""},
        {"!active", ReturnCode::NotActive, ""},
        {"goodput exceeded", ReturnCode::None, ""},
        {"GOOD 1.2.3.4", ReturnCode::None, ""},
        {"<html>good</html>", ReturnCode::None, ""},
        {"", ReturnCode::None, ""},
        {"Have a good stay!", ReturnCode::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const BodyCode code = bodyCodeOf(c.body);
        EXPECT_EQ(code.code, c.code);
        EXPECT_EQ(code.address, c.address);
        // Two checks for every real code. First, its own text parses back to the same code:
        // returnCodeText(Nohost) gives a body that bodyCodeOf reads as Nohost. Second, it has a
        // non-empty meaning. None is skipped because it has no text of its own.
        if (c.code != ReturnCode::None) {
            EXPECT_EQ(bodyCodeOf(returnCodeText(c.code)).code, c.code);
            EXPECT_FALSE(returnCodeMeaning(c.code).empty());
        }
    }
}

TEST(UpdateAnswer, ConfirmsOnlyAGenuineAnswerOfTheUpdateHost) {
    // Each failed fetch sets only the failure. Its status and body are never read, because the
    // failure alone decides the meaning.
    HttpResponse unreached;
    unreached.failure = HttpFailure::NotConnected;
    HttpResponse unresolved;
    unresolved.failure = HttpFailure::NotResolved;
    HttpResponse late;
    late.failure = HttpFailure::TimedOut;
    HttpResponse stopped;
    stopped.failure = HttpFailure::Aborted;
    HttpResponse broken;
    broken.failure = HttpFailure::Failed;
    // The rows show the order of decisions. A transport failure decides first. Next, a different
    // host or port makes the answer NotProvider even for "badauth"; the host is compared without
    // regard to case. A 5xx status then means ProviderFault whatever the body says, so "good with
    // a 502" gets the cause "HTTP 502". Other non-2xx statuses other than 401 mean NotProvider.
    // Only then does the body's code decide.
    const struct {
        const char* name;
        HttpResponse response;
        AnswerMeaning meaning;
        const char* cause;
    } cases[] = {
        {"good", responseOf(200, "good 203.0.113.7"), AnswerMeaning::Updated, ""},
        {"nochg with a 204", responseOf(204, "nochg"), AnswerMeaning::InSync, ""},
        {"host in capitals", responseOf(200, "good", "MEMBERS.example.NET"), AnswerMeaning::Updated,
         ""},
        {"badauth with a 401", responseOf(401, "badauth"), AnswerMeaning::Refused,
         "badauth: 用户名或密码错误"},
        {"abuse with a 200", responseOf(200, "abuse"), AnswerMeaning::Refused,
         "abuse: 域名因更新过于频繁被封禁"},
        {"interror with a 500", responseOf(500, "interror"), AnswerMeaning::ProviderFault,
         "interror: 服务商内部错误"},
        {"911", responseOf(200, "911"), AnswerMeaning::ProviderFault, "911: 服务商故障或维护中"},
        {"503 that says goodput", responseOf(503, "goodput exceeded"), AnswerMeaning::ProviderFault,
         "HTTP 503: 服务商出错"},
        {"good with a 502", responseOf(502, "good"), AnswerMeaning::ProviderFault,
         "HTTP 502: 服务商出错"},
        {"captive portal", responseOf(200, "Have a good stay!"), AnswerMeaning::NotProvider,
         "不是服务商的回答"},
        {"good from another host", responseOf(200, "good 1.2.3.4", "portal.example.com"),
         AnswerMeaning::NotProvider, "不是服务商的回答"},
        {"badauth from another host", responseOf(401, "badauth", "portal.example.com"),
         AnswerMeaning::NotProvider, "不是服务商的回答"},
        {"good from another port", responseOf(200, "good", "members.example.net", 8080),
         AnswerMeaning::NotProvider, "不是服务商的回答"},
        {"good with a 404", responseOf(404, "good"), AnswerMeaning::NotProvider,
         "HTTP 404, 不是服务商的回答"},
        {"good with a 302", responseOf(302, "good"), AnswerMeaning::NotProvider,
         "HTTP 302, 不是服务商的回答"},
        {"no connection", unreached, AnswerMeaning::Unreached, "无法连接服务商"},
        {"name not resolved", unresolved, AnswerMeaning::Unreached, "无法解析服务商的域名"},
        {"time-out", late, AnswerMeaning::TimedOut, "服务商未及时回答"},
        {"stopped", stopped, AnswerMeaning::Aborted, "已中止"},
        {"broken", broken, AnswerMeaning::Failed, "请求未能完成"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateAnswer answer = readUpdateAnswer(c.response, kUrl);
        EXPECT_EQ(answer.meaning, c.meaning);
        // confirms() must be true exactly for Updated and InSync, so no refusal, fault or foreign
        // page ever confirms an account.
        EXPECT_EQ(confirms(answer),
                  c.meaning == AnswerMeaning::Updated || c.meaning == AnswerMeaning::InSync);
        // The cause is the code word with its meaning, or the HTTP status, or a fixed text; an
        // update that succeeded has an empty cause.
        EXPECT_EQ(causeOf(answer), c.cause);
    }
}

}  // namespace
}  // namespace quorvel
