// The status command: the records of the state file set against the accounts of peizhi.ini, in
// the user's local time.
#include "app/status_command.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "accounts/headless_account_list.h"
#include "app/headless_lines.h"
#include "ddns/status_text.h"
#include "ddns/update_state.h"

namespace quorvel {

namespace {

std::int64_t systemSecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What the record says of the account as it stands in the file, and whether that is what a run
// would leave as it is.
struct AccountStatus {
    Text words;
    bool current = false;
};

AccountStatus statusOf(const AccountRow& row, const std::optional<AccountRecord>& record,
                       std::int64_t now, const HeadlessSettings& settings) {
    // Each moment in the offset that was in force then, daylight saving time or not.
    const auto local = [&settings](std::int64_t moment) {
        return localTimeText(moment, settings.localOffset ? settings.localOffset(moment) : 0);
    };
    if (!record) {
        return {"未发送", false};
    }
    const AccountKey key = accountKeyOf(row.userName, row.password, row.domain, row.ip);
    if (!(record->account == key)) {
        return {"未发送 (帐号改动后)", false};
    }
    const Text when = local(record->time);
    switch (record->kind) {
        case RecordKind::Held:
            return {"已暂停 (" + record->cause + "; " + when + " 起; " + kHeldAdvice + ")", false};
        case RecordKind::Paused:
            if (now - record->time >= 0 && now - record->time < kFaultPauseSeconds) {
                return {"暂缓到 " + local(record->time + kFaultPauseSeconds) + " (" +
                            record->cause + ")",
                        false};
            }
            return {"暂缓已结束 (" + record->cause + "; " + when + "; 下次运行将发送)", false};
        case RecordKind::Confirmed:
            break;
    }
    // Judged as the next run would judge it, short of asking the echo: the IP cell when there is
    // one, else the address confirmed last.
    const Text target = row.ip.empty() ? record->address : row.ip;
    const bool current = planFor(record, key, target, now, false) == Plan::Unchanged;
    Text words =
        "已确认" + (record->address.empty() ? Text() : " " + record->address) + " (" + when + ")";
    if (!current) {
        const std::int64_t days = kConfirmationLifetimeSeconds / (24 * 60 * 60);
        words += now - record->time < 0
                     ? Text(" (时间在将来, 下次运行将发送)")
                     : " (已超过 " + std::to_string(days) + " 天, 下次运行将发送)";
    }
    return {words, current};
}

}  // namespace

Text localTimeText(std::int64_t utcSeconds, std::int64_t offsetSeconds) {
    using namespace std::chrono;
    const sys_seconds local{seconds{utcSeconds + offsetSeconds}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{local - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()));
    return text;
}

int runStatus(const HeadlessSettings& settings, HeadlessOutput& output) {
    HeadlessAccountList file;
    const AccountFileState loaded = loadAccountFile(file, settings.accountFile);
    if (!loaded.complete) {
        output.printError(unreadAccountFileLine(settings.accountFile, loaded));
        return kExitFailure;
    }
    std::vector<AccountRow> rows;
    std::size_t cellBytes = 0;
    for (AccountRow& row : file.takeRows()) {
        if (namesAccount(row)) {
            cellBytes += row.domain.size() + row.userName.size() + row.ip.size();
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) {
        output.printError(noAccountLine(settings.accountFile));
        return kExitFailure;
    }
    int code = kExitSuccess;
    // Read as the update run reads it, with the same bound, and left as it is.
    std::optional<UpdateState> state =
        inspectUpdateState(settings.stateFile, stateFileLimitFor(rows.size(), cellBytes));
    if (!state) {
        output.printError(unusableStateLine(settings.stateFile));
        state.emplace();
        code = kExitFailure;
    }
    const RecordIndex records(*state);
    // As the update run, only the last of several rows of one domain and user name is sent.
    std::unordered_map<Text, std::size_t> lastOf;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        lastOf[accountNameKey(rows[i].domain, rows[i].userName)] = i;
    }
    const std::int64_t now = settings.clock ? settings.clock() : systemSecondsNow();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AccountRow& row = rows[i];
        const std::size_t last = lastOf.at(accountNameKey(row.domain, row.userName));
        if (last != i) {
            output.printLine(skippedLine(row.domain + " " + row.userName, last + 1));
            continue;
        }
        const AccountStatus status =
            statusOf(row, records.find(row.domain, row.userName), now, settings);
        output.printLine(row.domain + " " + row.userName + " " + status.words);
        if (!status.current) {
            code = kExitFailure;
        }
    }
    return code;
}

}  // namespace quorvel
