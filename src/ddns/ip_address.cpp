// Parsing IPv4 and IPv6 texts and telling public addresses from the rest.
#include "ddns/ip_address.h"

#include <cstddef>
#include <vector>

namespace quorvel {

namespace {

// The 12 bytes that put an IPv4 address into IPv6's space (::ffff:0:0/96).
constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::array<std::uint8_t, 4>> parseV4(const Text& text) {
    const std::vector<Text> parts = splitAtByte(text, '.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Text& part = parts[i];
        // "010" could be read as octal by other software: such a text names no address here.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) {
            return std::nullopt;
        }
        // The size check above keeps a part to three digits, so value stays at most 999 and cannot
        // overflow before the 255 test.
        int value = 0;
        for (char c : part) {
            if (!isDigit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    return bytes;
}

// One to four hexadecimal digits.
std::optional<std::uint16_t> parseGroup(const Text& group) {
    // Four digits at most keep the value within 0xFFFF, so the cast below loses nothing; an empty
    // group, as between two single colons, fails here.
    if (group.empty() || group.size() > 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : group) {
        const int digit = hexValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

// The groups of one side of "::" (or of a whole address without it) as 16-bit values; an IPv4
// ending, allowed only as the last part of the address, gives two groups.
std::optional<std::vector<std::uint16_t>> parseGroups(const Text& side, bool mayEndInV4) {
    std::vector<std::uint16_t> groups;
    // An empty side is what "::" leaves at either end of an address, as in "::1" or "fe80::", and
    // it adds no groups.
    if (side.empty()) {
        return groups;
    }
    const std::vector<Text> parts = splitAtByte(side, ':');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (mayEndInV4 && i + 1 == parts.size() && parts[i].find('.') != Text::npos) {
            const auto v4 = parseV4(parts[i]);
            if (!v4) {
                return std::nullopt;
            }
            groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
            groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
            continue;
        }
        const auto group = parseGroup(parts[i]);
        if (!group) {
            return std::nullopt;
        }
        groups.push_back(*group);
    }
    return groups;
}

std::optional<IpAddress> parseV6(const Text& text) {
    const std::size_t gap = text.find("::");
    std::optional<std::vector<std::uint16_t>> head;
    std::optional<std::vector<std::uint16_t>> tail;
    // Without "::" the whole text is one side that may end in IPv4 and the tail is empty; with it,
    // only the tail may end in IPv4.
    if (gap == Text::npos) {
        head = parseGroups(text, true);
        tail = std::vector<std::uint16_t>{};
    } else {
        if (text.find("::", gap + 1) != Text::npos) {
            return std::nullopt;  // a second "::" (":::" included)
        }
        head = parseGroups(text.substr(0, gap), false);
        tail = parseGroups(text.substr(gap + 2), true);
    }
    if (!head || !tail) {
        return std::nullopt;
    }
    const std::size_t given = head->size() + tail->size();
    // Without "::" all eight groups are written; with it, it stands for at least one.
    if ((gap == Text::npos && given != 8) || (gap != Text::npos && given > 7)) {
        return std::nullopt;
    }
    // The zeros that "::" stands for fill the room between head and tail: for "fe80::1" the head
    // and tail give one group each and six zeros go between them.
    std::vector<std::uint16_t> groups = *head;
    groups.resize(8 - tail->size(), 0);
    groups.insert(groups.end(), tail->begin(), tail->end());
    IpAddress address;
    // Each group is stored big-endian, high byte first, filling the 16 bytes.
    for (std::size_t i = 0; i < 8; ++i) {
        address.bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        address.bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
    }
    return address;
}

bool isMapped(const IpAddress& address) {
    for (std::size_t i = 0; i < kMappedPrefix.size(); ++i) {
        if (address.bytes[i] != kMappedPrefix[i]) {
            return false;
        }
    }
    return true;
}

bool isPublicV4(std::uint8_t a, std::uint8_t b) {
    return !(a == 0 || a == 10 || a == 127 || (a == 100 && (b & 0xC0) == 64) ||
             (a == 169 && b == 254) || (a == 172 && (b & 0xF0) == 16) || (a == 192 && b == 168) ||
             a >= 224);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::optional<IpAddress> parseIpAddress(const Text& text) {
    // A text without a colon can only be IPv4; it is stored in the mapped form with isV4 set. An
    // empty text fails, since parseV4 allows no empty part.
    if (text.find(':') == Text::npos) {
        const auto v4 = parseV4(text);
        if (!v4) {
            return std::nullopt;
        }
        IpAddress address;
        for (std::size_t i = 0; i < kMappedPrefix.size(); ++i) {
            address.bytes[i] = kMappedPrefix[i];
        }
        for (std::size_t i = 0; i < 4; ++i) {
            address.bytes[12 + i] = (*v4)[i];
        }
        address.isV4 = true;
        return address;
    }
    return parseV6(text);
}

bool isPublicAddress(const IpAddress& address) {
    const auto& b = address.bytes;
    if (address.isV4 || isMapped(address)) {
        return isPublicV4(b[12], b[13]);
    }
    bool allZero = true;
    // Only the first 15 bytes are checked; the last one tells :: (0) and ::1 (1) apart, and any
    // other value, as in ::2, goes on to the prefix tests.
    for (std::size_t i = 0; i < 15; ++i) {
        allZero = allZero && b[i] == 0;
    }
    if (allZero && (b[15] == 0 || b[15] == 1)) {
        return false;  // :: and ::1
    }
    const bool uniqueLocal = (b[0] & 0xFE) == 0xFC;                // fc00::/7
    const bool linkLocal = b[0] == 0xFE && (b[1] & 0xC0) == 0x80;  // fe80::/10
    const bool multicast = b[0] == 0xFF;                           // ff00::/8
    return !uniqueLocal && !linkLocal && !multicast;
}

std::optional<Text> publicAddressIn(const Text& echoAnswer) {
    std::size_t first = 0;
    std::size_t last = echoAnswer.size();
    while (first < last && isBlank(echoAnswer[first])) {
        ++first;
    }
    while (last > first && isBlank(echoAnswer[last - 1])) {
        --last;
    }
    const Text text = echoAnswer.substr(first, last - first);
    const std::optional<IpAddress> address = parseIpAddress(text);
    if (!address || !isPublicAddress(*address)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace quorvel
