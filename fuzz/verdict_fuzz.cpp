// Fuzzes the status text of a provider's answer. Whatever the body and status, the text is one
// that the status column was sized for (no wider than the widest sample), a success text only for
// a 2xx answer of the update host whose first word is "good" or "nochg", and the password text
// only for a body whose first word is "badauth". The typed answer names a cause for anything but a
// confirmation, and an answer from another port confirms nothing. For a well-formed GBK body the
// first word is read by character: "good" made of bytes inside two-byte characters does not count.
#include <algorithm>

#include "ddns/status_text.h"
#include "fuzz_support.h"

using namespace quorvel;
using fuzz::Characters;
using fuzz::require;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The body's first word, as a reader of whole characters sees it: after blank characters, the
// characters up to the next blank one or the first zero byte.
Text firstWordByCharacter(const Characters& characters) {
    Text word;
    bool started = false;
    for (const Text& character : characters) {
        if (character == Text(1, '\0')) {
            break;  // the answer's text ends at its first zero byte
        }
        const bool blank = character.size() == 1 && isBlank(character[0]);
        if (blank && started) {
            break;
        }
        if (!blank) {
            started = true;
            word += character;
        }
    }
    return word;
}

std::size_t widestSample() {
    std::size_t widest = 0;
    for (const Text& sample : statusTextSamples()) {
        widest = std::max(widest, sample.size());
    }
    return widest;
}

UpdateAnswer answerOf(const Text& body, int status, int port) {
    HttpResponse response;
    response.failure = HttpFailure::None;
    response.status = status;
    response.host = "members.example.net";
    response.port = port;
    response.body = textToBytes(body);
    return readUpdateAnswer(response, "http://Members.example.net/u");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::size_t widest = widestSample();
    const Text body = fuzz::inputText(data, size);
    const Text untilZero = body.substr(0, body.find('\0'));
    std::size_t at = 0;
    while (at < untilZero.size() && isBlank(untilZero[at])) {
        ++at;
    }
    std::size_t end = at;
    while (end < untilZero.size() && !isBlank(untilZero[end])) {
        ++end;
    }
    const Text firstWord = untilZero.substr(at, end - at);

    for (const int status : {200, 204, 302, 401, 404, 500, 503, 599}) {
        const UpdateAnswer answer = answerOf(body, status, 80);
        const Text text = statusTextOf(answer);
        const bool success = status / 100 == 2;
        require(!text.empty() && text.size() <= widest, "the column was sized for the text");
        require(text != kStatusUpdated || (success && firstWord == "good"),
                "updated only for a 2xx answer that begins with good");
        require(text != kStatusInSync || (success && firstWord == "nochg"),
                "in sync only for a 2xx answer that begins with nochg");
        require(text != kStatusBadauth || firstWord == "badauth",
                "the password text only for badauth");
        require(confirms(answer) == (text == kStatusUpdated || text == kStatusInSync),
                "a success text exactly for a confirmation");
        require(confirms(answer) || !causeOf(answer).empty(), "a failure names its cause");
        require(!confirms(answerOf(body, status, 8080)),
                "an answer from another port confirms nothing");
    }

    const Characters gbk = fuzz::wellFormedGbk(body, [](const Text&, std::size_t) { return true; });
    const Text word = firstWordByCharacter(gbk);
    const Text expected = word == "nochg"  ? Text(kStatusInSync)
                          : word == "good" ? Text(kStatusUpdated)
                                           : Text();
    const Text text = statusTextOf(answerOf(fuzz::joined(gbk), 200, 80));
    require(expected.empty() ? text != kStatusUpdated && text != kStatusInSync : text == expected,
            "GBK: the first word, read by character, decides");
    return 0;
}
