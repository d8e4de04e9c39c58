// The status texts of the update answers and of the rows that the ledger keeps from the provider.
#include "ddns/status_text.h"

#include <string>

#include "ddns/update_ledger.h"

namespace quorvel {

namespace {

constexpr char kRetryLater[] = ", 30 分钟后再试";

bool isCodeOfFault(ReturnCode code) {
    return code == ReturnCode::Emergency || code == ReturnCode::Dnserr ||
           code == ReturnCode::Interror;
}

Text httpStatusText(int status) {
    return "HTTP " + std::to_string(status);
}

}  // namespace

Text pauseAdvice(std::int64_t secondsLeft) {
    const std::int64_t minutes = (secondsLeft + 59) / 60;
    return std::to_string(minutes < 1 ? 1 : minutes) + " 分钟后再发送";
}

Text statusTextOf(const UpdateAnswer& answer) {
    const ReturnCode code = answer.bodyCode.code;
    switch (answer.meaning) {
        case AnswerMeaning::Updated:
            return kStatusUpdated;
        case AnswerMeaning::InSync:
            return kStatusInSync;
        case AnswerMeaning::Refused:
            if (code == ReturnCode::Badauth) {
                return kStatusBadauth;
            }
            return returnCodeMeaning(code) + " (" + returnCodeText(code) + ")";
        case AnswerMeaning::ProviderFault:
            return isCodeOfFault(code)
                       ? "服务商故障 (" + returnCodeText(code) + ")" + kRetryLater
                       : "服务商出错 (" + httpStatusText(answer.status) + ")" + kRetryLater;
        case AnswerMeaning::NotProvider:
            // The provider's own host answering without a code, with an error status, is still
            // not an answer of its protocol; anything else is most likely a network's login page.
            return answer.fromUpdateHost && (answer.status < 200 || answer.status >= 300)
                       ? "不是服务商的回答 (" + httpStatusText(answer.status) + ")"
                       : Text("不是服务商的回答 (可能需要登录网络)");
        case AnswerMeaning::Unreached:
        case AnswerMeaning::TimedOut:
        case AnswerMeaning::Aborted:
        case AnswerMeaning::Failed:
            break;
    }
    // A request that brought no answer is told as the headless run records its cause.
    return causeOf(answer);
}

Text recentlyConfirmedText(std::int64_t secondsAgo) {
    return std::to_string(secondsAgo < 0 ? 0 : secondsAgo) + " 秒前已确认, 1 分钟内不再发送";
}

std::vector<Text> statusTextSamples() {
    std::vector<Text> samples = {kStatusSending, kStatusWaiting, kStatusNotStarted,
                                 recentlyConfirmedText(kConfirmationHoldSeconds - 1)};
    const auto add = [&samples](const UpdateAnswer& answer) {
        samples.push_back(statusTextOf(answer));
    };
    UpdateAnswer answer;
    answer.failure = HttpFailure::None;
    answer.fromUpdateHost = true;
    answer.status = 200;
    for (int code = static_cast<int>(ReturnCode::Good);
         code <= static_cast<int>(ReturnCode::NotActive); ++code) {
        answer.bodyCode.code = static_cast<ReturnCode>(code);
        answer.meaning = readMeaning(answer);
        add(answer);
    }
    answer.bodyCode.code = ReturnCode::None;
    answer.status = 599;  // a fault of the widest status
    answer.meaning = readMeaning(answer);
    add(answer);
    answer.status = 404;  // the provider's host without its protocol: the same width as 599
    answer.meaning = readMeaning(answer);
    add(answer);
    answer.fromUpdateHost = false;
    answer.meaning = readMeaning(answer);
    add(answer);
    for (const HttpFailure failure :
         {HttpFailure::NotResolved, HttpFailure::NotConnected, HttpFailure::TimedOut,
          HttpFailure::Aborted, HttpFailure::Failed}) {
        answer.failure = failure;
        answer.meaning = readMeaning(answer);
        add(answer);
    }
    return samples;
}

}  // namespace quorvel
