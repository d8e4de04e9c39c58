// The state file's format, its reading and writing, and the decision that it serves.
#include "ddns/update_state.h"

#include <charconv>

#include "platform/file_system.h"

namespace quorvel {

namespace {

// The first line: a file of another format or version is not read, it is replaced.
constexpr char kVersionLine[] = "quorvel-state 1\n";
// Between fields: a control byte that no one types, and that is neither the first nor the second
// byte of a two-byte GBK character, so a byte-wise split never cuts a character.
constexpr char kFieldSeparator = '\x1F';
constexpr char kLineEnd = '\n';
constexpr std::size_t kFieldCount = 4;

bool isWritable(const Text& field) {
    return field.find(kFieldSeparator) == Text::npos && field.find(kLineEnd) == Text::npos;
}

std::vector<Text> splitFields(const Text& line) {
    std::vector<Text> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(kFieldSeparator, start);
        fields.push_back(line.substr(start, end - start));
        if (end == Text::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// Digits only, no sign, and small enough for 64 bits.
std::optional<std::int64_t> parseTime(const Text& field) {
    std::int64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || field.front() == '-' || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<Confirmation> parseLine(const Text& line) {
    const std::vector<Text> fields = splitFields(line);
    if (fields.size() != kFieldCount) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> time = parseTime(fields[3]);
    if (!time) {
        return std::nullopt;
    }
    return Confirmation{fields[0], fields[1], fields[2], *time};
}

bool isAddressByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' ||
           c == ':';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

Text stateFilePathFor(const Text& accountFilePath) {
    const Text folder = directoryOf(accountFilePath);
    if (folder.empty() && accountFilePath.find(kPathSeparator) == Text::npos) {
        return kStateFileName;  // an account file named without a folder: the current one
    }
    return folder + kPathSeparator + kStateFileName;
}

Text updateStateText(const UpdateState& state) {
    Text text = kVersionLine;
    for (const Confirmation& confirmation : state) {
        if (!isWritable(confirmation.domain) || !isWritable(confirmation.userName) ||
            !isWritable(confirmation.address) || confirmation.time < 0) {
            continue;
        }
        text += confirmation.domain + kFieldSeparator + confirmation.userName + kFieldSeparator +
                confirmation.address + kFieldSeparator + std::to_string(confirmation.time) +
                kLineEnd;
    }
    return text;
}

UpdateState parseUpdateState(const Text& text) {
    if (!text.starts_with(kVersionLine)) {
        return {};
    }
    UpdateState state;
    std::size_t start = sizeof kVersionLine - 1;
    while (start < text.size()) {
        const std::size_t end = text.find(kLineEnd, start);
        if (end == Text::npos) {
            return {};  // a last line without its end: the file was cut
        }
        const std::optional<Confirmation> confirmation = parseLine(text.substr(start, end - start));
        if (!confirmation) {
            return {};
        }
        state.push_back(*confirmation);
        start = end + 1;
    }
    return state;
}

UpdateState readUpdateState(const Text& path) {
    const FileContent content = readWholeFile(path);
    if (!content.complete) {
        return {};
    }
    // A zero byte would end the text early and leave a cut file that parses as a shorter one.
    if (content.bytes.size() != bytesToText(content.bytes).size()) {
        return {};
    }
    return parseUpdateState(bytesToText(content.bytes));
}

bool writeUpdateState(const Text& path, const UpdateState& state) {
    return writeWholeFile(path, textToBytes(updateStateText(state)));
}

std::optional<Confirmation> confirmationOf(const UpdateState& state, const Text& domain,
                                           const Text& userName) {
    for (const Confirmation& confirmation : state) {
        if (confirmation.domain == domain && confirmation.userName == userName) {
            return confirmation;
        }
    }
    return std::nullopt;
}

bool needsRequest(const std::optional<Confirmation>& confirmed, const std::optional<Text>& target,
                  std::int64_t now, bool force) {
    if (force || !confirmed || !target || confirmed->address != *target) {
        return true;
    }
    const std::int64_t age = now - confirmed->time;
    return age < 0 || age >= kConfirmationLifetimeSeconds;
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
    // The longest IPv6 text with an embedded IPv4 part has 45 characters.
    constexpr std::size_t kLongestAddress = 45;
    const Text address = echoAnswer.substr(first, last - first);
    if (address.empty() || address.size() > kLongestAddress) {
        return std::nullopt;
    }
    for (char c : address) {
        if (!isAddressByte(c)) {
            return std::nullopt;
        }
    }
    return address;
}

}  // namespace quorvel
