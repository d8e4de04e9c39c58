// The state file's format, its reading and writing, and the plan for each account that it serves.
#include "ddns/update_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/file_system.h"

namespace quorvel {

namespace {

// The first line: a file of another format or version is not read, it is replaced.
constexpr char kVersionLine[] = "quorvel-state 2\n";
// Between fields: a control byte that no one types, and that is neither the first nor the second
// byte of a two-byte GBK character, so a byte-wise split never cuts a character.
constexpr char kFieldSeparator = '\x1F';
constexpr char kLineEnd = '\n';
constexpr std::size_t kFieldCount = 8;

constexpr char kConfirmedWord[] = "confirmed";
constexpr char kHeldWord[] = "held";
constexpr char kPausedWord[] = "paused";

bool isWritable(const Text& field) {
    return field.find(kFieldSeparator) == Text::npos && field.find(kLineEnd) == Text::npos;
}

// Digits only, no sign, and small enough for 64 bits.
std::optional<std::int64_t> parseTime(std::string_view field) {
    std::int64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || field.front() == '-' || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

const char* wordOf(RecordKind kind) {
    switch (kind) {
        case RecordKind::Held:
            return kHeldWord;
        case RecordKind::Paused:
            return kPausedWord;
        case RecordKind::Confirmed:
            break;
    }
    return kConfirmedWord;
}

std::optional<RecordKind> kindOf(std::string_view word) {
    for (RecordKind kind : {RecordKind::Confirmed, RecordKind::Held, RecordKind::Paused}) {
        if (word == wordOf(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

bool isDigest(std::string_view field) {
    return field.size() == 4 && std::all_of(field.begin(), field.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// kind, domain, user name, password digest, IP cell, address, cause, time. Views into the line,
// so that only the fields a record keeps are copied.
std::optional<AccountRecord> parseLine(std::string_view line) {
    std::string_view fields[kFieldCount];
    std::size_t count = 0;
    for (std::size_t start = 0;; ++count) {
        const std::size_t end = line.find(kFieldSeparator, start);
        if (count == kFieldCount) {
            return std::nullopt;  // more fields than a record has
        }
        fields[count] = line.substr(start, end - start);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (count + 1 != kFieldCount) {
        return std::nullopt;
    }
    const std::optional<RecordKind> kind = kindOf(fields[0]);
    const std::optional<std::int64_t> time = parseTime(fields[7]);
    if (!kind || !time || !isDigest(fields[3])) {
        return std::nullopt;
    }
    return AccountRecord{{Text(fields[1]), Text(fields[2]), Text(fields[3]), Text(fields[4])},
                         *kind,
                         Text(fields[5]),
                         Text(fields[6]),
                         *time};
}

}  // namespace

Text passwordDigest(const Text& userName, const Text& domain, const Text& password) {
    // FNV-1a over the three texts, each ended by a zero byte, folded to 16 bits.
    std::uint32_t hash = 2166136261u;
    for (const Text* text : {&userName, &domain, &password}) {
        for (char c : *text + '\0') {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
    }
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04x",
                  static_cast<unsigned>((hash >> 16) ^ hash) & 0xFFFFu);
    return digits;
}

AccountKey accountKeyOf(const Text& userName, const Text& password, const Text& domain,
                        const Text& ip) {
    return AccountKey{domain, userName, passwordDigest(userName, domain, password), ip};
}

Text stateFilePathFor(const Text& accountFilePath) {
    const Text folder = directoryOf(accountFilePath);
    if (folder.empty() && accountFilePath.find(kPathSeparator) == Text::npos) {
        return kStateFileName;  // an account file named without a folder: the current one
    }
    return folder + kPathSeparator + kStateFileName;
}

Text updateStateText(const UpdateState& state) {
    Text text = kVersionLine;
    for (const AccountRecord& record : state) {
        const Text fields[] = {wordOf(record.kind),
                               record.account.domain,
                               record.account.userName,
                               record.account.passwordDigest,
                               record.account.ip,
                               record.address,
                               record.cause};
        if (record.time < 0 || !isDigest(record.account.passwordDigest) ||
            !std::all_of(std::begin(fields), std::end(fields), isWritable)) {
            continue;
        }
        for (const Text& field : fields) {
            text += field + kFieldSeparator;
        }
        text += std::to_string(record.time) + kLineEnd;
    }
    return text;
}

UpdateState parseUpdateState(std::string_view text) {
    if (!text.starts_with(kVersionLine)) {
        return {};
    }
    UpdateState state;
    // One record per line: made room for at once, the records are never moved while they grow.
    state.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), kLineEnd)));
    std::size_t start = sizeof kVersionLine - 1;
    while (start < text.size()) {
        const std::size_t end = text.find(kLineEnd, start);
        if (end == std::string_view::npos) {
            return {};  // a last line without its end: the file was cut
        }
        std::optional<AccountRecord> record = parseLine(text.substr(start, end - start));
        if (!record) {
            return {};
        }
        state.push_back(std::move(*record));
        start = end + 1;
    }
    return state;
}

std::size_t stateFileLimitFor(std::size_t accounts, std::size_t cellBytes) {
    return sizeof kVersionLine + cellBytes + accounts * kRecordRoom;
}

UpdateState readUpdateState(const Text& path, std::size_t limit) {
    // A run killed while saving must not leave its copy beside the file for ever.
    removeLeftoverCopies(path);
    const FileContent content = readWholeFile(path, limit);
    if (!content.complete) {
        return {};
    }
    // A zero byte would end the text early and leave a cut file that parses as a shorter one.
    const std::string_view text(content.bytes.data(), content.bytes.size());
    if (text.find('\0') != std::string_view::npos) {
        return {};
    }
    return parseUpdateState(text);
}

std::optional<UpdateState> inspectUpdateState(const Text& path, std::size_t limit) {
    const FileContent content = readWholeFile(path, limit);
    if (content.complete && content.bytes.empty() && !pathExists(path)) {
        return UpdateState{};
    }
    const std::string_view text(content.bytes.data(), content.bytes.size());
    if (!content.complete || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    UpdateState state = parseUpdateState(text);
    // Only the version line parses to no record and is sound.
    if (state.empty() && text != kVersionLine) {
        return std::nullopt;
    }
    return state;
}

bool writeUpdateState(const Text& path, const UpdateState& state) {
    return writeWholeFile(path, textToBytes(updateStateText(state)));
}

bool sameDomain(const Text& a, const Text& b) {
    return equalIgnoringAsciiCase(a, b);
}

Text accountNameKey(const Text& domain, const Text& userName) {
    // The domain's length first: no user name can then pass for the end of a domain.
    Text key = std::to_string(domain.size()) + ':';
    key.reserve(key.size() + domain.size() + userName.size());
    // Byte by byte, as sameDomain compares.
    for (char c : domain) {
        key += asciiLowerCase(c);
    }
    return key + userName;
}

RecordIndex::RecordIndex(const UpdateState& state) : state_(state) {
    firstOf_.reserve(state.size());
    for (std::size_t at = 0; at < state.size(); ++at) {
        const AccountKey& account = state[at].account;
        firstOf_.try_emplace(accountNameKey(account.domain, account.userName), at);
    }
}

std::optional<AccountRecord> RecordIndex::find(const Text& domain, const Text& userName) const {
    const auto found = firstOf_.find(accountNameKey(domain, userName));
    if (found == firstOf_.end()) {
        return std::nullopt;
    }
    return state_[found->second];
}

Plan planFor(const std::optional<AccountRecord>& record, const AccountKey& account,
             const std::optional<Text>& target, std::int64_t now, bool force) {
    // A record of the account as it was before the user changed it says nothing of it now.
    if (force || !record || !(record->account == account)) {
        return Plan::Send;
    }
    const std::int64_t age = now - record->time;
    if (age < 0) {
        return Plan::Send;
    }
    switch (record->kind) {
        case RecordKind::Held:
            return Plan::Held;
        case RecordKind::Paused:
            return age < kFaultPauseSeconds ? Plan::Paused : Plan::Send;
        case RecordKind::Confirmed:
            break;
    }
    const bool sameAddress = target && record->address == *target;
    return sameAddress && age < kConfirmationLifetimeSeconds ? Plan::Unchanged : Plan::Send;
}

bool planNeedsTarget(const std::optional<AccountRecord>& record, const AccountKey& account,
                     std::int64_t now, bool force) {
    const Plan plan = planFor(record, account, std::nullopt, now, force);
    return plan != Plan::Held && plan != Plan::Paused;
}

}  // namespace quorvel
