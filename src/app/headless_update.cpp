// The headless run: the plan per account, the requests, the printed lines, the state
// file and the exit code.
#include "app/headless_update.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>

#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "accounts/headless_account_list.h"
#include "app/account_commands.h"
#include "app/headless_lines.h"
#include "app/status_command.h"
#include "ddns/public_address.h"
#include "ddns/update_request.h"
#include "ddns/update_state.h"
#include "platform/local_time.h"

namespace quorvel {

namespace {

// One account of the file as this run sees it.
struct PlannedAccount {
    AccountRow row;
    AccountKey key;
    std::optional<AccountRecord> record;   // what earlier runs left of it
    std::optional<Text> target;            // the address its record should hold, when known
    std::optional<std::size_t> laterTwin;  // a later row of the same domain and user name
    Plan plan = Plan::Send;
    std::optional<UpdateAnswer> answer;  // once its request has returned
};

// Each line of a multi-line text as a line of its own.
void printLines(const Text& text, void (HeadlessOutput::*print)(const Text&),
                HeadlessOutput& output) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        (output.*print)(text.substr(start, end - start));
        if (end == Text::npos) {
            break;
        }
        start = end + 1;
    }
}

std::int64_t systemSecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The accounts of the list that name one, each with its key; the list is left empty, so that the
// run holds each account once.
std::vector<PlannedAccount> accountsOf(HeadlessAccountList& list) {
    std::vector<AccountRow> rows = list.takeRows();
    std::vector<PlannedAccount> accounts;
    accounts.reserve(rows.size());
    for (AccountRow& row : rows) {
        if (namesAccount(row)) {
            PlannedAccount planned;
            planned.key = accountKeyOf(row.userName, row.password, row.domain, row.ip);
            planned.row = std::move(row);
            accounts.push_back(std::move(planned));
        }
    }
    // Two rows of one domain and user name would set one record twice: the last one stands, as
    // it does at the provider after the window's run of every row.
    std::unordered_map<Text, std::size_t> lastOf;
    lastOf.reserve(accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        lastOf[accountNameKey(accounts[i].row.domain, accounts[i].row.userName)] = i;
    }
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const std::size_t last =
            lastOf.at(accountNameKey(accounts[i].row.domain, accounts[i].row.userName));
        if (last != i) {
            accounts[i].laterTwin = last;
        }
    }
    return accounts;
}

// The state file's bound: what records of these accounts can take, with room to spare.
std::size_t stateFileLimitOf(const std::vector<PlannedAccount>& accounts) {
    std::size_t cellBytes = 0;
    for (const PlannedAccount& account : accounts) {
        cellBytes +=
            account.key.domain.size() + account.key.userName.size() + account.key.ip.size();
    }
    return stateFileLimitFor(accounts.size(), cellBytes);
}

// What earlier runs left of each account.
void findRecords(std::vector<PlannedAccount>& accounts, const UpdateState& state) {
    const RecordIndex records(state);
    for (PlannedAccount& account : accounts) {
        account.record = records.find(account.row.domain, account.row.userName);
    }
}

// The echo is asked at most once, and only when some account that may be sent leaves its address
// to the provider.
std::optional<PublicAddress> lookUpIfNeeded(const std::vector<PlannedAccount>& accounts,
                                            const HeadlessSettings& settings, std::int64_t now,
                                            bool force, const std::stop_token& stop) {
    for (const PlannedAccount& account : accounts) {
        if (!account.laterTwin && account.row.ip.empty() &&
            planNeedsTarget(account.record, account.key, now, force) && !stop.stop_requested()) {
            return lookUpPublicAddress(settings.endpoints, headlessUserAgent(settings.version));
        }
    }
    return std::nullopt;
}

// What the next run relies on, for one account that this run reached.
std::optional<AccountRecord> recordAfter(const PlannedAccount& account, std::int64_t now) {
    if (!account.answer) {
        return account.record;  // not sent: what was known stays
    }
    const UpdateAnswer& answer = *account.answer;
    AccountRecord record{account.key, RecordKind::Confirmed, "", "", now};
    switch (answer.meaning) {
        case AnswerMeaning::Updated:
        case AnswerMeaning::InSync:
            // The address that the next run compares with: the target when it was known.
            record.address = account.target.value_or(answer.bodyCode.address);
            return record;
        case AnswerMeaning::Refused:
            record.kind = RecordKind::Held;
            record.cause = causeOf(answer);
            return record;
        case AnswerMeaning::ProviderFault:
            record.kind = RecordKind::Paused;
            record.cause = causeOf(answer);
            return record;
        default:
            // Nothing that the provider said: what was known before still stands.
            return account.record;
    }
}

UpdateState stateAfter(const std::vector<PlannedAccount>& accounts, std::int64_t now) {
    UpdateState state;
    for (const PlannedAccount& account : accounts) {
        if (account.laterTwin) {
            continue;
        }
        if (const std::optional<AccountRecord> record = recordAfter(account, now)) {
            state.push_back(*record);
        }
    }
    return state;
}

bool succeeded(const PlannedAccount& account) {
    if (account.laterTwin) {
        return true;  // the later row speaks for it
    }
    if (account.answer) {
        return confirms(*account.answer);
    }
    return account.plan == Plan::Unchanged;
}

// No request reached anything: the echo (when asked) and every update failed to connect or to
// resolve a name.
bool wasOffline(const std::vector<PlannedAccount>& accounts,
                const std::optional<PublicAddress>& echo) {
    const auto unreached = [](HttpFailure failure) {
        return failure == HttpFailure::NotConnected || failure == HttpFailure::NotResolved;
    };
    bool anyRequest = echo.has_value();
    if (echo && !unreached(echo->failure)) {
        return false;
    }
    for (const PlannedAccount& account : accounts) {
        if (account.answer) {
            anyRequest = true;
            if (!unreached(account.answer->failure)) {
                return false;
            }
        }
    }
    return anyRequest;
}

// Quiet unless verbose: an account that needed no request has no line, so that a scheduler that
// mails what a run prints mails nothing while nothing changes.
int runUpdate(bool force, bool verbose, const HeadlessSettings& settings, HeadlessOutput& output,
              const std::stop_token& stop) {
    // Without a place for its records every later run would send every account again.
    if (!settings.filesProblem.empty()) {
        output.printError(settings.filesProblem);
        return kExitFailure;
    }
    HeadlessAccountList file;
    // Read only: this run never writes peizhi.ini, so a window open meanwhile loses nothing.
    const AccountFileState loaded = loadAccountFile(file, settings.accountFile);
    if (!loaded.complete) {
        output.printError(unreadAccountFileLine(settings.accountFile, loaded));
        return kExitFailure;
    }
    if (const Text exposed = exposedFilesLine(settings.accountFile, settings.stateFile);
        !exposed.empty()) {
        output.printError(exposed);
    }
    const std::int64_t now = settings.clock ? settings.clock() : systemSecondsNow();
    std::vector<PlannedAccount> accounts = accountsOf(file);
    // A state file larger than these accounts' records can make was not written for them: it is
    // not read, as a damaged one is not used.
    findRecords(accounts, readUpdateState(settings.stateFile, stateFileLimitOf(accounts)));
    if (accounts.empty()) {
        // A scheduler must not take a run that updates nothing for a success; and the records
        // of accounts that are gone go with them.
        output.printError(noAccountLine(settings.accountFile));
        if (!writeUpdateState(settings.stateFile, {})) {
            output.printError(stateNotSavedLine(settings.stateFile));
        }
        return kExitFailure;
    }
    const std::optional<PublicAddress> echo = lookUpIfNeeded(accounts, settings, now, force, stop);
    const Text userAgent = headlessUserAgent(settings.version);
    for (PlannedAccount& account : accounts) {
        if (stop.stop_requested()) {
            break;
        }
        if (account.laterTwin) {
            output.printLine(skippedLine(account.row.domain, *account.laterTwin + 1));
            continue;
        }
        // The IP cell, or the public address for an account that leaves its address open.
        account.target = !account.row.ip.empty() ? std::optional<Text>(account.row.ip)
                         : echo                  ? echo->address
                                                 : std::nullopt;
        account.plan = planFor(account.record, account.key, account.target, now, force);
        if (account.plan != Plan::Send) {
            if (account.plan != Plan::Unchanged || verbose) {
                output.printLine(
                    plannedLine(account.row.domain, account.plan, *account.record, now));
            }
            continue;
        }
        const AccountRow& row = account.row;
        account.answer = sendUpdate(row.userName, row.password, row.domain, row.ip,
                                    settings.endpoints, userAgent, stop);
        output.printLine(answerLine(row.domain, *account.answer));
    }

    int code = kExitSuccess;
    for (const PlannedAccount& account : accounts) {
        if (!succeeded(account)) {
            code = kExitFailure;
        }
    }
    if (!writeUpdateState(settings.stateFile, stateAfter(accounts, now))) {
        // The next run would send every account again: no success, however the accounts went.
        output.printError(stateNotSavedLine(settings.stateFile));
        code = kExitFailure;
    }
    if (wasOffline(accounts, echo)) {
        output.printError(kOfflineMessage);
        code = kExitFailure;
    }
    return code;
}

}  // namespace

HeadlessSettings programSettings(HeadlessCommand command, const Text& version) {
    HeadlessSettings settings;
    settings.version = version;
    settings.localOffset = localOffsetSecondsAt;
    const bool usesFiles = command != HeadlessCommand::Version &&
                           command != HeadlessCommand::UsageError &&
                           command != HeadlessCommand::Window;
    if (usesFiles) {
        // Only a command that writes makes the folder: the help names the account file, and
        // --status, --list and --remove find nothing to read or change where there is none.
        const bool looks = command != HeadlessCommand::Update &&
                           command != HeadlessCommand::ForceUpdate &&
                           command != HeadlessCommand::Add;
        const FilesFolder files =
            filesFolder(looks ? FolderSearch::LookOnly : FolderSearch::MayMake);
        // Read where the window reads; the records go where the window saves.
        settings.accountFile = accountSourceIn(files);
        settings.savedAccountFile = accountFileIn(files);
        settings.stateFile = stateFilePathFor(accountFileIn(files));
        if (!files.usable) {
            settings.filesProblem = unusableFolderMessage(files);
        }
    }
    return settings;
}

Text headlessUserAgent(const Text& version) {
    return "Quorvel/" + version;
}

int runHeadless(const CommandLine& commandLine, const HeadlessSettings& settings,
                HeadlessOutput& output, std::stop_token stop, HeadlessInput* input) {
    switch (commandLine.command) {
        case HeadlessCommand::Update:
            return runUpdate(false, commandLine.verbose, settings, output, stop);
        case HeadlessCommand::ForceUpdate:
            return runUpdate(true, commandLine.verbose, settings, output, stop);
        case HeadlessCommand::Status:
            return runStatus(settings, output);
        case HeadlessCommand::Help:
            printLines(kUsage, &HeadlessOutput::printLine, output);
            output.printLine(accountFileHelpLine(settings.accountFile));
            return output.lostALine() ? kExitFailure : kExitSuccess;
        case HeadlessCommand::Version:
            output.printLine("quorvel " + settings.version);
            return output.lostALine() ? kExitFailure : kExitSuccess;
        case HeadlessCommand::Add:
        case HeadlessCommand::Remove:
        case HeadlessCommand::List:
            return runAccountCommand(commandLine, settings, output, input);
        case HeadlessCommand::Watch:
            // The resident run is a loop of the front end's own around the update run (runWatch);
            // a front end that has none yet says so.
            output.printError(kWatchUnavailableLine);
            return kExitUsageError;
        case HeadlessCommand::Window:
        case HeadlessCommand::UsageError:
            break;
    }
    output.printError(commandLine.problem.empty() ? Text("无法识别的参数") : commandLine.problem);
    printLines(kUsage, &HeadlessOutput::printError, output);
    return kExitUsageError;
}

}  // namespace quorvel
