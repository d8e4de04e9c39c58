// Basic credentials in base64, byte for byte.
#include "platform/authorization.h"

#include <cstdint>

namespace quorvel {

Text base64Of(const Text& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Text encoded;
    // Four characters per started group of three bytes: 5 bytes give (5+2)/3*4 = 8.
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const auto byteAt = [&](std::size_t k) -> std::uint32_t {
            // Through unsigned char so that bytes above 0x7F (GBK) are not sign-extended;
            // positions past the end count as zero.
            return k < left ? static_cast<unsigned char>(bytes[i + k]) : 0;
        };
        const std::uint32_t group = byteAt(0) << 16 | byteAt(1) << 8 | byteAt(2);
        encoded.push_back(kAlphabet[group >> 18 & 0x3F]);
        encoded.push_back(kAlphabet[group >> 12 & 0x3F]);
        // A short last group is padded: for "Ma", left is 2 and group 0x4D6100 gives "TWE=".
        encoded.push_back(left > 1 ? kAlphabet[group >> 6 & 0x3F] : '=');
        encoded.push_back(left > 2 ? kAlphabet[group & 0x3F] : '=');
    }
    return encoded;
}

Text basicAuthorization(const Text& userName, const Text& password) {
    return "Basic " + base64Of(userName + ":" + password);
}

}  // namespace quorvel
