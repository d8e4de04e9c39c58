// Fuzzes the verdict on a provider's answer. Any body gives one of the three status texts, and a
// keyword counts only where it is in the body; the typed answer confirms only a 2xx answer of the
// update host whose first word is "good" or "nochg", and names a cause for anything else. For a
// well-formed GBK body the verdict is exactly the one that a character-by-character reading gives:
// a keyword's bytes inside two-byte characters do not count.
#include "ddns/update_request.h"
#include "fuzz_support.h"

using namespace quorvel;
using fuzz::Characters;
using fuzz::require;

namespace {

bool startsAtACharacter(const Characters& characters, const Text& key) {
    const Text text = fuzz::joined(characters);
    std::size_t start = 0;
    for (const Text& character : characters) {
        if (text.compare(start, key.size(), key) == 0) {
            return true;
        }
        start += character.size();
    }
    return false;
}

bool isAStatus(const Text& verdict) {
    return verdict == kStatusInSync || verdict == kStatusUpdated || verdict == kStatusFailed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text body = fuzz::inputText(data, size);
    const Text verdict = verdictOf(body);
    require(isAStatus(verdict), "the verdict is a status text");
    require(verdict != kStatusInSync || body.find("nochg") != Text::npos, "nochg is in the body");
    require(verdict != kStatusUpdated || body.find("good") != Text::npos, "good is in the body");

    for (const int status : {200, 204, 302, 401, 404, 500, 503}) {
        HttpResponse response;
        response.failure = HttpFailure::None;
        response.status = status;
        response.host = "members.example.net";
        response.port = 80;
        response.body = textToBytes(body);
        const UpdateAnswer answer = readUpdateAnswer(response, "http://Members.example.net/u");
        const bool genuine = status / 100 == 2 &&
                             (body.find("good") != Text::npos || body.find("nochg") != Text::npos);
        require(!confirms(answer) || genuine, "a confirmation is a 2xx answer with good or nochg");
        require(confirms(answer) || !causeOf(answer).empty(), "a failure names its cause");
        response.port = 8080;
        require(!confirms(readUpdateAnswer(response, "http://members.example.net/u")),
                "an answer from another port confirms nothing");
    }

    const Characters gbk = fuzz::wellFormedGbk(body, [](const Text&, std::size_t) { return true; });
    const Text expected = startsAtACharacter(gbk, "nochg")  ? Text(kStatusInSync)
                          : startsAtACharacter(gbk, "good") ? Text(kStatusUpdated)
                                                            : Text(kStatusFailed);
    require(verdictOf(fuzz::joined(gbk)) == expected,
            "GBK: nochg wins, then good, read by character");
    return 0;
}
