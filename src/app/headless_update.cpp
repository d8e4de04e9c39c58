// The headless commands: the update run's files, lock, lines and exit code around the core's run,
// and the dispatch of every command.
#include "app/headless_update.h"

#include <chrono>
#include <utility>

#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "accounts/headless_account_list.h"
#include "app/account_commands.h"
#include "app/headless_lines.h"
#include "app/status_command.h"
#include "ddns/account_run.h"
#include "ddns/public_address.h"
#include "ddns/state_lock.h"
#include "ddns/update_request.h"
#include "ddns/update_state.h"
#include "platform/file_lock.h"
#include "platform/local_time.h"

namespace quorvel {

namespace {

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

// The run's lines as its accounts are decided or answered. Quiet unless verbose: an account that
// needed no request has no line, so that a scheduler that mails what a run prints mails nothing
// while nothing changes.
void printAccountLine(const RunAccount& account, bool verbose, std::int64_t now,
                      HeadlessOutput& output) {
    if (account.laterTwin) {
        output.printLine(skippedLine(account.row.domain, *account.laterTwin + 1));
    } else if (account.answer) {
        output.printLine(answerLine(account.row.domain, *account.answer));
    } else if (account.plan != Plan::Unchanged || verbose) {
        output.printLine(plannedLine(account.row.domain, account.plan, *account.record, now));
    }
}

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
    // One run at a time reads, sends and writes the records: another run waits here, then reads
    // what the first wrote. Where no lock can be had (a folder that may not be written) the run
    // goes on without one, as it did before there was a lock.
    FileLock stateLock(stateLockPathFor(settings.stateFile));
    if (takeStateLock(stateLock, stop) == StateLockWait::Stopped) {
        return kExitFailure;  // stopped while another run held the records: nothing to save
    }
    // After the wait, so that records written meanwhile are not taken for ones from the future.
    const std::int64_t now = settings.clock ? settings.clock() : systemSecondsNow();
    std::vector<AccountRow> rows = file.takeRows();
    // A state file larger than these accounts' records can make was not written for them: it is
    // not read, as a damaged one is not used.
    const UpdateState records = readUpdateState(settings.stateFile, stateFileLimitForRows(rows));
    const Text userAgent = headlessUserAgent(settings.version);
    const AccountRunSeams seams{[&] { return lookUpPublicAddress(settings.endpoints, userAgent); },
                                [&](const AccountRow& row, std::stop_token requestStop) {
                                    return sendUpdate(row.userName, row.password, row.domain,
                                                      row.ip, settings.endpoints, userAgent,
                                                      std::move(requestStop));
                                }};
    const AccountRunResult run = runAccounts(
        std::move(rows), records, now, force, stop, seams,
        [&](const RunAccount& account) { printAccountLine(account, verbose, now, output); });
    if (run.accounts.empty()) {
        // A scheduler must not take a run that updates nothing for a success; and the records
        // of accounts that are gone go with them.
        output.printError(noAccountLine(settings.accountFile));
    }
    int code = run.succeeded ? kExitSuccess : kExitFailure;
    if (!writeUpdateState(settings.stateFile, run.state)) {
        // The next run would send every account again: no success, however the accounts went.
        output.printError(stateNotSavedLine(settings.stateFile));
        code = kExitFailure;
    }
    if (run.offline) {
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
