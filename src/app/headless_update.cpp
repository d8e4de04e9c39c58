// The headless run: arguments, the decision per account, the batch run on an in-memory list, the
// printed lines and the state file.
#include "app/headless_update.h"

#include <chrono>
#include <optional>

#include "accounts/account_file.h"
#include "accounts/headless_account_list.h"
#include "ddns/public_address.h"
#include "ddns/update_request.h"
#include "ddns/update_run.h"
#include "ddns/update_state.h"

namespace quorvel {

namespace {

constexpr char kUsage[] =
    "用法: quorvel [--update [--force] | --help | --version]\n"
    "  不带参数      打开窗口\n"
    "  --update      不开窗口, 更新 peizhi.ini 中地址有变化或 25 天未确认的帐号\n"
    "  --force       与 --update 同用: 更新所有帐号\n"
    "  --help        显示本说明\n"
    "  --version     显示版本\n"
    "退出码: 0 全部成功或无需更新, 1 有帐号失败或未连网, 2 参数错误";

// One account of the file as this run sees it.
struct PlannedAccount {
    AccountRow row;
    std::optional<Text> target;  // the address its record should hold, when known
    std::optional<Confirmation> confirmed;
    bool send = false;
    std::optional<Text> verdict;  // once its request has returned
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

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool confirms(const Text& verdict) {
    return verdict == kStatusUpdated || verdict == kStatusInSync;
}

// The same rule as the batch run's: such a row names no account and is never sent.
bool namesAccount(const AccountRow& row) {
    return !row.userName.empty() || !row.password.empty() || !row.domain.empty();
}

// Prints the accounts' lines in the file's order while the verdicts come in: an account that
// needed no request is printed when the run has passed it.
class LinePrinter {
  public:
    LinePrinter(std::vector<PlannedAccount>& accounts, HeadlessOutput& output)
        : accounts_(accounts), output_(output) {}

    void verdictArrived(std::size_t account, const Text& verdict) {
        printUnchangedBefore(account);
        accounts_[account].verdict = verdict;
        output_.printLine(accounts_[account].row.domain + " " + verdict);
        next_ = account + 1;
    }
    void finish() { printUnchangedBefore(accounts_.size()); }

  private:
    void printUnchangedBefore(std::size_t end) {
        for (; next_ < end; ++next_) {
            if (!accounts_[next_].send) {
                output_.printLine(accounts_[next_].row.domain + " " + kStatusUnchanged);
            }
        }
    }

    std::vector<PlannedAccount>& accounts_;
    HeadlessOutput& output_;
    std::size_t next_ = 0;
};

std::vector<PlannedAccount> accountsOf(HeadlessAccountList& list) {
    std::vector<PlannedAccount> accounts;
    for (int row = 0; row < list.rowCount(); ++row) {
        const std::optional<AccountRow> account = list.readRow(row);
        if (account && namesAccount(*account)) {
            PlannedAccount planned;
            planned.row = *account;
            accounts.push_back(planned);
        }
    }
    return accounts;
}

// The echo is asked only when some account leaves its address to the provider.
std::optional<Text> lookUpPublicAddressFor(const std::vector<PlannedAccount>& accounts,
                                           const DdnsEndpoints& endpoints) {
    for (const PlannedAccount& account : accounts) {
        if (account.row.ip.empty()) {
            return publicAddressIn(fetchPublicIpText(endpoints));
        }
    }
    return std::nullopt;
}

void decide(std::vector<PlannedAccount>& accounts, const std::optional<Text>& publicAddress,
            const UpdateState& state, std::int64_t now, bool force) {
    for (PlannedAccount& account : accounts) {
        account.target = account.row.ip.empty() ? publicAddress : account.row.ip;
        account.confirmed = confirmationOf(state, account.row.domain, account.row.userName);
        account.send = needsRequest(account.confirmed, account.target, now, force);
    }
}

// The requests go out through the batch run, on a list that holds only the accounts to send, in
// the file's order.
void sendRequests(std::vector<PlannedAccount>& accounts, const DdnsEndpoints& endpoints,
                  HeadlessOutput& output) {
    std::vector<std::size_t> sentAccounts;  // the account behind each row of the list
    LinePrinter printer(accounts, output);
    HeadlessAccountList list([&](int row, const Text& verdict) {
        printer.verdictArrived(sentAccounts[static_cast<std::size_t>(row)], verdict);
    });
    for (std::size_t index = 0; index < accounts.size(); ++index) {
        if (accounts[index].send) {
            list.appendRow(accounts[index].row);
            sentAccounts.push_back(index);
        }
    }
    updateAllHosts(list, endpoints);
    printer.finish();
}

// What the next run relies on: this run's confirmations, the earlier ones of accounts that were
// not sent, and nothing of an account that failed or has left the file.
UpdateState stateAfter(const std::vector<PlannedAccount>& accounts, std::int64_t now) {
    UpdateState state;
    for (const PlannedAccount& account : accounts) {
        if (!account.send) {
            state.push_back(*account.confirmed);
        } else if (account.verdict && confirms(*account.verdict)) {
            state.push_back(Confirmation{account.row.domain, account.row.userName,
                                         account.target.value_or(Text()), now});
        }
    }
    return state;
}

int runUpdate(bool force, const HeadlessSettings& settings, HeadlessOutput& output) {
    HeadlessAccountList file;
    // Read only: this run never writes peizhi.ini, so a window open meanwhile loses nothing.
    if (!loadAccounts(file, settings.accountFile)) {
        output.printError("无法读取帐号文件: " + settings.accountFile);
        return kExitFailure;
    }
    std::vector<PlannedAccount> accounts = accountsOf(file);
    if (accounts.empty()) {
        output.printError("没有帐号: " + settings.accountFile);
        return kExitSuccess;
    }
    if (isInternetConnected(settings.endpoints) != 1) {
        output.printError(kOfflineMessage);
        return kExitFailure;
    }
    const std::optional<Text> publicAddress = lookUpPublicAddressFor(accounts, settings.endpoints);
    const std::int64_t now = secondsNow();
    decide(accounts, publicAddress, readUpdateState(settings.stateFile), now, force);
    sendRequests(accounts, settings.endpoints, output);

    if (!writeUpdateState(settings.stateFile, stateAfter(accounts, now))) {
        // The next run then sends what this one confirmed: more requests, nothing lost.
        output.printError("无法写入状态文件: " + settings.stateFile);
    }
    for (const PlannedAccount& account : accounts) {
        if (account.send && !(account.verdict && confirms(*account.verdict))) {
            return kExitFailure;
        }
    }
    return kExitSuccess;
}

}  // namespace

HeadlessCommand parseHeadlessArguments(const std::vector<Text>& arguments) {
    if (arguments.empty()) {
        return HeadlessCommand::Window;
    }
    if (arguments.size() == 1) {
        if (arguments[0] == "--update") {
            return HeadlessCommand::Update;
        }
        if (arguments[0] == "--help" || arguments[0] == "-h") {
            return HeadlessCommand::Help;
        }
        if (arguments[0] == "--version") {
            return HeadlessCommand::Version;
        }
    }
    if (arguments.size() == 2 && ((arguments[0] == "--update" && arguments[1] == "--force") ||
                                  (arguments[0] == "--force" && arguments[1] == "--update"))) {
        return HeadlessCommand::ForceUpdate;
    }
    return HeadlessCommand::UsageError;
}

HeadlessSettings programSettings(const Text& version) {
    HeadlessSettings settings;
    settings.accountFile = accountFilePath();
    settings.stateFile = stateFilePathFor(settings.accountFile);
    settings.version = version;
    return settings;
}

int runHeadless(HeadlessCommand command, const HeadlessSettings& settings, HeadlessOutput& output) {
    switch (command) {
        case HeadlessCommand::Update:
            return runUpdate(false, settings, output);
        case HeadlessCommand::ForceUpdate:
            return runUpdate(true, settings, output);
        case HeadlessCommand::Help:
            printLines(kUsage, &HeadlessOutput::printLine, output);
            return kExitSuccess;
        case HeadlessCommand::Version:
            output.printLine("quorvel " + settings.version);
            return kExitSuccess;
        case HeadlessCommand::Window:
        case HeadlessCommand::UsageError:
            break;
    }
    // The argument itself is not repeated: it might be a password typed in the wrong place.
    output.printError("无法识别的参数");
    printLines(kUsage, &HeadlessOutput::printError, output);
    return kExitUsageError;
}

}  // namespace quorvel
