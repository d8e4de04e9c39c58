// Fuzzes the verdict on a provider's answer. Any body gives one of the three status texts, and a
// keyword counts only where it is in the body. For a well-formed GBK body the verdict is exactly
// the one that a character-by-character reading gives: a keyword's bytes inside two-byte
// characters do not count.
#include <vector>

#include "ddns/update_request.h"
#include "fuzz_check.h"

using namespace quorvel;
using fuzz::require;

namespace {

bool isLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}
bool isSecondByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// A GBK text made of the input's ASCII bytes and whole two-byte characters (other bytes are
// dropped), with the offset at which each character starts.
struct GbkText {
    Text text;
    std::vector<std::size_t> starts;
};

GbkText wellFormed(const Text& input) {
    GbkText gbk;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte < 0x80) {
            gbk.starts.push_back(gbk.text.size());
            gbk.text.push_back(input[i]);
        } else if (isLeadByte(byte) && i + 1 < input.size() &&
                   isSecondByte(static_cast<unsigned char>(input[i + 1]))) {
            gbk.starts.push_back(gbk.text.size());
            gbk.text.append(input, i, 2);
            ++i;
        }
    }
    return gbk;
}

bool startsAtACharacter(const GbkText& gbk, const Text& key) {
    for (std::size_t start : gbk.starts) {
        if (gbk.text.compare(start, key.size(), key) == 0) {
            return true;
        }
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

    const GbkText gbk = wellFormed(body);
    const Text expected = startsAtACharacter(gbk, "nochg")  ? Text(kStatusInSync)
                          : startsAtACharacter(gbk, "good") ? Text(kStatusUpdated)
                                                            : Text(kStatusFailed);
    require(verdictOf(gbk.text) == expected, "GBK: nochg wins, then good, read by character");
    return 0;
}
