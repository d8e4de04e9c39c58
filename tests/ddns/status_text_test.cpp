// The status texts of the typed answers: the three texts that stay, a text of its own for every
// other outcome, and the samples by which the front ends size the status column.
#include "ddns/status_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quorvel {
namespace {

// Builds a typed answer field by field. The meaning comes last, from readMeaning over the fields
// already set, so each case's meaning is the one a real reading of those fields would give.
UpdateAnswer answer(HttpFailure failure, int status, bool fromUpdateHost, ReturnCode code) {
    UpdateAnswer typed;
    typed.failure = failure;
    typed.status = status;
    typed.fromUpdateHost = fromUpdateHost;
    typed.bodyCode.code = code;
    // This line must stay after the assignments above; moved earlier, it would read a default
    // answer instead of this one.
    typed.meaning = readMeaning(typed);
    return typed;
}

// A response that reached the update host with no transport failure, so only the status and the
// body's code vary.
UpdateAnswer provider(int status, ReturnCode code) {
    return answer(HttpFailure::None, status, true, code);
}

// Each row pairs one outcome with its expected text. The rows show that the HTTP status outranks
// the body's code: "good in a 500" gets the HTTP 500 text, not the success text. Where the answer
// came from also counts: "good from another host" gets the portal text.
const struct StatusCase {
    const char* name;
    UpdateAnswer typed;
    Text text;
} kCases[] = {
    {"good", provider(200, ReturnCode::Good), "更新成功!"},
    {"nochg", provider(200, ReturnCode::Nochg), "域名IP和你外网IP已同步!"},
    {"badauth", provider(401, ReturnCode::Badauth), "用户名或密码出错,请检查!"},
    {"nohost", provider(200, ReturnCode::Nohost), "域名不存在或不属于该用户 (nohost)"},
    {"abuse", provider(200, ReturnCode::Abuse), "域名因更新过于频繁被封禁 (abuse)"},
    {"!donator", provider(200, ReturnCode::NotDonator), "该功能只对付费用户开放 (!donator)"},
    {"badagent", provider(200, ReturnCode::Badagent), "服务商拒绝了本客户端 (badagent)"},
    {"911", provider(200, ReturnCode::Emergency), "服务商故障 (911), 30 分钟后再试"},
    {"interror in a 500", provider(500, ReturnCode::Interror),
     "服务商故障 (interror), 30 分钟后再试"},
    {"HTTP 500", provider(500, ReturnCode::None), "服务商出错 (HTTP 500), 30 分钟后再试"},
    {"good in a 500", provider(500, ReturnCode::Good), "服务商出错 (HTTP 500), 30 分钟后再试"},
    {"a page without a code", provider(200, ReturnCode::None),
     "不是服务商的回答 (可能需要登录网络)"},
    {"a 404 of the provider's host", provider(404, ReturnCode::None),
     "不是服务商的回答 (HTTP 404)"},
    {"good from another host", answer(HttpFailure::None, 200, false, ReturnCode::Good),
     "不是服务商的回答 (可能需要登录网络)"},
    {"no connection", answer(HttpFailure::NotConnected, 0, false, ReturnCode::None),
     "无法连接服务商"},
    {"no name", answer(HttpFailure::NotResolved, 0, false, ReturnCode::None),
     "无法解析服务商的域名"},
    {"time-out", answer(HttpFailure::TimedOut, 0, false, ReturnCode::None), "服务商未及时回答"},
    {"stopped", answer(HttpFailure::Aborted, 0, false, ReturnCode::None), "已中止"},
    {"broken exchange", answer(HttpFailure::Failed, 0, false, ReturnCode::None), "请求未能完成"},
};

// Each row is checked alone, and SCOPED_TRACE names the row that failed.
TEST(StatusText, EachOutcomeHasItsOwnText) {
    for (const StatusCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusTextOf(c.typed), c.text);
    }
}

// The seconds appear as given, including 0; the rest of the text is fixed.
TEST(StatusText, SaysWhenAnAccountWasConfirmed) {
    EXPECT_EQ(recentlyConfirmedText(12), "12 秒前已确认, 1 分钟内不再发送");
    EXPECT_EQ(recentlyConfirmedText(0), "0 秒前已确认, 1 分钟内不再发送");
}

// The samples are distinct, hold every text of the table (the variable parts at their widest
// instead), and nothing that the column can show is wider than the widest of them.
TEST(StatusText, TheSamplesCoverEveryTextAtItsWidest) {
    // A set built from the samples has as many elements as the vector only when no sample repeats.
    const std::vector<Text> samples = statusTextSamples();
    const std::set<Text> distinct(samples.begin(), samples.end());
    EXPECT_EQ(distinct.size(), samples.size());
    // The variable parts appear at their widest. HTTP 599 is the longest three-digit status, and
    // 59 seconds is the last value before the minute ends.
    for (const Text& expected :
         {Text("更新成功!"), Text("域名IP和你外网IP已同步!"), Text("用户名或密码出错,请检查!"),
          Text("域名不存在或不属于该用户 (nohost)"), Text("服务商故障 (911), 30 分钟后再试"),
          Text("服务商出错 (HTTP 599), 30 分钟后再试"), Text("不是服务商的回答 (可能需要登录网络)"),
          Text("无法连接服务商"), Text("无法解析服务商的域名"), Text("服务商未及时回答"),
          Text("正在更新…"), Text("等待更新…"), Text("59 秒前已确认, 1 分钟内不再发送")}) {
        // The streamed text names whichever expected sample is missing.
        EXPECT_TRUE(distinct.contains(expected)) << expected;
    }
    // Widest is measured with size(), the same measure used on the table's texts below.
    std::size_t widest = 0;
    for (const Text& sample : samples) {
        widest = std::max(widest, sample.size());
    }
    // Every text the column can show must fit within the widest sample, so sizing the column by
    // the samples cannot cut one off.
    for (const StatusCase& c : kCases) {
        EXPECT_LE(statusTextOf(c.typed).size(), widest) << c.name;
    }
}

}  // namespace
}  // namespace quorvel
