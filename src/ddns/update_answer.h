// What an update request came to, as a value: whether the exchange happened, the final response's
// status and host, the dyndns2 return code its body begins with, and what that means for the
// account. The window's status text and the headless run's lines and decisions are read from it.
#pragma once

#include "platform/http.h"
#include "platform/text.h"

namespace quorvel {

// The return codes of the dyndns2 protocol that the provider answers with.
enum class ReturnCode {
    None,  // the body begins with no code
    Good,
    Nochg,
    Badauth,
    NotDonator,  // "!donator"
    Notfqdn,
    Nohost,
    Numhost,
    Abuse,
    Badagent,
    Badsys,
    Dnserr,
    Emergency,  // "911"
    Interror,
    NotYours,   // "!yours"
    NotActive,  // "!active"
};

// The code as the provider writes it; "" for None.
Text returnCodeText(ReturnCode code);
// What the code means, in the user's words; "" for None.
Text returnCodeMeaning(ReturnCode code);

// The code that the body's first word is (after any leading blanks), and the address that a
// "good" or "nochg" carries as its second word.
struct BodyCode {
    ReturnCode code = ReturnCode::None;
    Text address;
};
BodyCode bodyCodeOf(const Text& body);

// What the answer means for the account.
enum class AnswerMeaning {
    Updated,        // "good" in a 2xx answer of the update host: the record holds the address
    InSync,         // "nochg" in such an answer: it held it already
    Refused,        // a code that will not change until the user acts: the account is held
    ProviderFault,  // 911, dnserr, interror, or an HTTP 5xx: the provider wants a pause
    NotProvider,    // an answer that is not the provider's (another host, a page without a code)
    Unreached,      // the provider was never reached: no connection, its name not resolved
    TimedOut,       // connected, but no answer came in time
    Aborted,        // the run was stopped
    Failed,         // no request could be made, or the exchange broke
};

struct UpdateAnswer {
    HttpFailure failure = HttpFailure::Failed;
    int status = 0;
    bool fromUpdateHost = false;  // the final response came from the host the request went to
    BodyCode bodyCode;
    Text body;  // as text, up to its first zero byte
    AnswerMeaning meaning = AnswerMeaning::Failed;
};

// Whether a final response came from the host and port that the URL names (a name in any case):
// no redirect led it elsewhere.
bool cameFromHostOf(const HttpResponse& response, const Text& url);

// What the answer's failure, status, host and code mean for the account.
AnswerMeaning readMeaning(const UpdateAnswer& answer);

// Reads a response to an update that was sent to the URL.
UpdateAnswer readUpdateAnswer(const HttpResponse& response, const Text& url);

// Whether the answer confirms the address: Updated or InSync.
bool confirms(const UpdateAnswer& answer);

// The cause of an answer that confirms nothing, in brackets' words: the provider's code with its
// meaning, "HTTP 503", "不是服务商的回答", no connection, time-out. "" for a confirmation.
Text causeOf(const UpdateAnswer& answer);

}  // namespace quorvel
