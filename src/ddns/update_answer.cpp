// Reading the provider's answer to an update: its return code and what follows from it.
#include "ddns/update_answer.h"

#include <algorithm>
#include <optional>

namespace quorvel {

namespace {

// One row of the code table: the code, the word the provider writes at the start of a body, and
// its meaning for the user. The table is what both bodyCodeOf's parsing and the two text lookups
// read.
struct CodeInfo {
    ReturnCode code;
    const char* text;
    const char* meaning;
};

// Every code but None has one row here, and no two rows share a text. So infoOf finds no row for
// None, and the match in bodyCodeOf can hit at most one row.
constexpr CodeInfo kCodes[] = {
    {ReturnCode::Good, "good", "已更新"},
    {ReturnCode::Nochg, "nochg", "地址未变"},
    {ReturnCode::Badauth, "badauth", "用户名或密码错误"},
    {ReturnCode::NotDonator, "!donator", "该功能只对付费用户开放"},
    {ReturnCode::Notfqdn, "notfqdn", "域名不是完整的主机名"},
    {ReturnCode::Nohost, "nohost", "域名不存在或不属于该用户"},
    {ReturnCode::Numhost, "numhost", "一次更新的域名过多"},
    {ReturnCode::Abuse, "abuse", "域名因更新过于频繁被封禁"},
    {ReturnCode::Badagent, "badagent", "服务商拒绝了本客户端"},
    {ReturnCode::Badsys, "badsys", "请求的系统参数无效"},
    {ReturnCode::Dnserr, "dnserr", "服务商的域名服务器出错"},
    {ReturnCode::Emergency, "911", "服务商故障或维护中"},
    {ReturnCode::Interror, "interror", "服务商内部错误"},
    {ReturnCode::NotYours, "!yours", "域名不属于该用户"},
    {ReturnCode::NotActive, "!active", "域名未激活"},
};

// Scans the rows in order and returns a pointer into the static table, valid for the program's
// life, or null for a code with no row.
const CodeInfo* infoOf(ReturnCode code) {
    for (const CodeInfo& info : kCodes) {
        if (info.code == code) {
            return &info;
        }
    }
    return nullptr;
}

// Only space, tab, CR and LF part words; every other byte, control bytes included, belongs to a
// word.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next word of the text from `at`, after blanks; `at` moves past it.
Text nextWord(const Text& text, std::size_t& at) {
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && !isBlank(text[at])) {
        ++at;
    }
    return text.substr(start, at - start);
}

// Strips one pair of square brackets, so an IPv6 literal written "[::1]" matches the same host
// given as "::1".
Text withoutBrackets(const Text& host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

bool sameHost(const Text& a, const Text& b) {
    return equalIgnoringAsciiCase(withoutBrackets(a), withoutBrackets(b));
}

// Codes that come back the same until the user changes the account; Good, Nochg, None and the
// three fault codes fall to default.
bool isRefusal(ReturnCode code) {
    switch (code) {
        case ReturnCode::Badauth:
        case ReturnCode::NotDonator:
        case ReturnCode::Notfqdn:
        case ReturnCode::Nohost:
        case ReturnCode::Numhost:
        case ReturnCode::Abuse:
        case ReturnCode::Badagent:
        case ReturnCode::Badsys:
        case ReturnCode::NotYours:
        case ReturnCode::NotActive:
            return true;
        default:
            return false;
    }
}

// The three codes for a failure on the provider's side, whatever the HTTP status.
bool isProviderFault(ReturnCode code) {
    return code == ReturnCode::Emergency || code == ReturnCode::Dnserr ||
           code == ReturnCode::Interror;
}

}  // namespace

// The order decides: a transport failure outranks everything, then a foreign host, then a refusal
// code, then a fault, and only then a confirmation.
AnswerMeaning readMeaning(const UpdateAnswer& answer) {
    switch (answer.failure) {
        case HttpFailure::None:
            break;
        case HttpFailure::NotResolved:
        case HttpFailure::NotConnected:
            return AnswerMeaning::Unreached;
        case HttpFailure::TimedOut:
            return AnswerMeaning::TimedOut;
        case HttpFailure::Aborted:
            return AnswerMeaning::Aborted;
        case HttpFailure::Failed:
            return AnswerMeaning::Failed;
    }
    // A page from anywhere else (a captive portal, a redirect away) speaks for no provider,
    // whatever words it holds.
    if (!answer.fromUpdateHost) {
        return AnswerMeaning::NotProvider;
    }
    const ReturnCode code = answer.bodyCode.code;
    // Status classes read once here; a status outside both (a 3xx or 4xx) only matters through the
    // checks below.
    const bool success = answer.status >= 200 && answer.status < 300;
    const bool serverError = answer.status >= 500 && answer.status < 600;
    // The provider answers some refusals with a 401 or a 500: the code counts whatever the status.
    if (isRefusal(code)) {
        return AnswerMeaning::Refused;
    }
    // A fault code counts in any status, and any 5xx counts even with no code or with good in its
    // body: "good" in a 503 is a ProviderFault.
    if (isProviderFault(code) || serverError) {
        return AnswerMeaning::ProviderFault;
    }
    // good and nochg confirm only in a 2xx: "nochg" in a 302 from the update host falls through to
    // NotProvider, as does a 2xx with no code.
    if (success && code == ReturnCode::Good) {
        return AnswerMeaning::Updated;
    }
    if (success && code == ReturnCode::Nochg) {
        return AnswerMeaning::InSync;
    }
    return AnswerMeaning::NotProvider;
}

Text returnCodeText(ReturnCode code) {
    const CodeInfo* info = infoOf(code);
    return info != nullptr ? info->text : "";
}

Text returnCodeMeaning(ReturnCode code) {
    const CodeInfo* info = infoOf(code);
    return info != nullptr ? info->meaning : "";
}

// The first word must match a code exactly, so "Good" leaves the code None. Only good and nochg
// read a second word; with nothing after the code the address stays empty.
BodyCode bodyCodeOf(const Text& body) {
    std::size_t at = 0;
    const Text first = nextWord(body, at);
    BodyCode result;
    for (const CodeInfo& info : kCodes) {
        if (first == info.text) {
            result.code = info.code;
        }
    }
    if (result.code == ReturnCode::Good || result.code == ReturnCode::Nochg) {
        result.address = nextWord(body, at);
    }
    return result;
}

// False at once for a transport failure or a URL that splitUrl cannot read; otherwise the port and
// the host must both match.
bool cameFromHostOf(const HttpResponse& response, const Text& url) {
    const std::optional<UrlParts> asked = splitUrl(url);
    return response.failure == HttpFailure::None && asked && response.port == asked->port &&
           sameHost(response.host, asked->host);
}

// Keeps the raw failure and status beside the meaning, so causeOf and statusTextOf can still tell
// an HTTP 503 from a 911. The meaning is read last because it needs the host check and the body
// code in place.
UpdateAnswer readUpdateAnswer(const HttpResponse& response, const Text& url) {
    UpdateAnswer answer;
    answer.failure = response.failure;
    answer.status = response.status;
    answer.fromUpdateHost = cameFromHostOf(response, url);
    answer.body = bytesToText(response.body);
    answer.bodyCode = bodyCodeOf(answer.body);
    answer.meaning = readMeaning(answer);
    return answer;
}

bool confirms(const UpdateAnswer& answer) {
    return answer.meaning == AnswerMeaning::Updated || answer.meaning == AnswerMeaning::InSync;
}

// The code and status strings are built for every meaning but used only by some; Failed breaks out
// to the generic text at the end.
Text causeOf(const UpdateAnswer& answer) {
    const Text code = returnCodeText(answer.bodyCode.code);
    const Text status = "HTTP " + std::to_string(answer.status);
    switch (answer.meaning) {
        case AnswerMeaning::Updated:
        case AnswerMeaning::InSync:
            return "";
        case AnswerMeaning::Refused:
            return code + ": " + returnCodeMeaning(answer.bodyCode.code);
        case AnswerMeaning::ProviderFault:
            return isProviderFault(answer.bodyCode.code)
                       ? code + ": " + returnCodeMeaning(answer.bodyCode.code)
                       : status + ": 服务商出错";
        case AnswerMeaning::NotProvider:
            return answer.fromUpdateHost && (answer.status < 200 || answer.status >= 300)
                       ? status + ", 不是服务商的回答"
                       : Text("不是服务商的回答");
        case AnswerMeaning::Unreached:
            // NotConnected, the other way of being Unreached, gets the connection text.
            return answer.failure == HttpFailure::NotResolved ? "无法解析服务商的域名"
                                                              : "无法连接服务商";
        case AnswerMeaning::TimedOut:
            return "服务商未及时回答";
        case AnswerMeaning::Aborted:
            return "已中止";
        case AnswerMeaning::Failed:
            break;
    }
    return "请求未能完成";
}

}  // namespace quorvel
