// The account commands: the file read as the window reads it, checked by the window's rules,
// and saved as the window's close saves it.
#include "app/account_commands.h"

#include <algorithm>
#include <optional>

#include "accounts/account_entry.h"
#include "accounts/account_file.h"
#include "accounts/account_row.h"
#include "accounts/headless_account_list.h"
#include "app/account_command_lines.h"
#include "app/headless_lines.h"
#include "ddns/update_state.h"
#include "ui/account_file_messages.h"

namespace quorvel {

namespace {

// Any text stands for the password while the other texts are checked, before it is asked for.
constexpr char kStandInPassword[] = "-";

Text savedFileOf(const HeadlessSettings& settings) {
    return settings.savedAccountFile.empty() ? settings.accountFile : settings.savedAccountFile;
}

// The file as the window reads it at its start, with what its save needs; false, and the reason
// on the standard error, when it was not read completely.
bool loadFile(const HeadlessSettings& settings, HeadlessAccountList& list, AccountFileState& state,
              HeadlessOutput& output) {
    state = loadAccountFile(list, settings.accountFile);
    if (!state.complete) {
        output.printError(unreadAccountFileLine(settings.accountFile, state));
        return false;
    }
    const Text saved = savedFileOf(settings);
    if (settings.accountFile != saved) {
        // The source stays as it is, so it needs no backup: the save writes GBK elsewhere.
        state.encoding = FileEncoding::Gbk;
        state.original.clear();
        state.onDisk = fingerprintOfFile(saved);
    }
    return true;
}

// Replaces the file with the list as the window's close does; false, and why on the standard
// error, when the file was changed since it was read or the save failed.
bool saveFile(const HeadlessSettings& settings, HeadlessAccountList& list, AccountFileState& state,
              HeadlessOutput& output) {
    const Text file = savedFileOf(settings);
    if (!sameContent(fingerprintOfFile(file), state.onDisk)) {
        output.printError(changedMeanwhileLine(file));
        return false;
    }
    const FileEncoding arrivedIn = state.encoding;
    const WriteFailure failure = saveAccountFile(list, file, state);
    if (failure != WriteFailure::None) {
        output.printError(saveFailedLine(file, failure));
        return false;
    }
    if (arrivedIn != FileEncoding::Gbk) {
        output.printLine(convertedLine(file, encodingName(arrivedIn), state.backupPath));
    }
    return true;
}

// The operands in the program's encoding; nothing, and which one was refused on the standard
// error, when one is no text of the terminal's encoding.
std::optional<std::vector<Text>> operandsOf(const CommandLine& commandLine, HeadlessInput& input,
                                            HeadlessOutput& output) {
    std::vector<Text> operands;
    for (std::size_t i = 0; i < commandLine.operands.size(); ++i) {
        std::optional<Text> text = input.programText(commandLine.operands[i]);
        if (!text) {
            output.printError(undecodableArgumentLine(i + 1));
            return std::nullopt;
        }
        operands.push_back(std::move(*text));
    }
    return operands;
}

// What both changing commands check first: a place for the file, texts that can be read, and no
// window that would save over the change.
std::optional<std::vector<Text>> prepareChange(const CommandLine& commandLine,
                                               const HeadlessSettings& settings,
                                               HeadlessOutput& output, HeadlessInput* input) {
    if (!settings.filesProblem.empty()) {
        output.printError(settings.filesProblem);
        return std::nullopt;
    }
    if (input == nullptr) {
        output.printError(kNoPasswordMessage);
        return std::nullopt;
    }
    std::optional<std::vector<Text>> operands = operandsOf(commandLine, *input, output);
    if (operands && input->windowHasAccountFile(savedFileOf(settings))) {
        output.printError(windowHasFileLine(savedFileOf(settings)));
        return std::nullopt;
    }
    return operands;
}

int addAccount(const CommandLine& commandLine, const HeadlessSettings& settings,
               HeadlessOutput& output, HeadlessInput* input) {
    const std::optional<std::vector<Text>> operands =
        prepareChange(commandLine, settings, output, input);
    if (!operands || operands->size() < 2) {
        return kExitFailure;
    }
    AccountRow account{(*operands)[1], kStandInPassword, (*operands)[0],
                       operands->size() > 2 ? (*operands)[2] : Text(), ""};
    HeadlessAccountList list;
    AccountFileState state;
    if (!loadFile(settings, list, state, output)) {
        return kExitFailure;
    }
    // Everything that can be refused without the password is, before it is asked for.
    EntryCheck check = checkNewAccount(list, account);
    if (check.refusal != EntryRefusal::None) {
        output.printError(addRefusalLine(check, account));
        return kExitFailure;
    }
    const std::optional<Text> typed = input->readPassword(kPasswordPrompt);
    if (!typed) {
        output.printError(kNoPasswordMessage);
        return kExitFailure;
    }
    const std::optional<Text> password = input->programText(*typed);
    if (!password) {
        output.printError("无法添加: 密码不是终端编码的文字");
        return kExitFailure;
    }
    account.password = *password;
    check = checkNewAccount(list, account);
    if (check.refusal != EntryRefusal::None) {
        output.printError(addRefusalLine(check, account));
        return kExitFailure;
    }
    // A window may have opened while the password was typed.
    if (input->windowHasAccountFile(savedFileOf(settings))) {
        output.printError(windowHasFileLine(savedFileOf(settings)));
        return kExitFailure;
    }
    list.appendRow(account);
    if (!saveFile(settings, list, state, output)) {
        return kExitFailure;
    }
    output.printLine(addedLine(account));
    return kExitSuccess;
}

int removeAccount(const CommandLine& commandLine, const HeadlessSettings& settings,
                  HeadlessOutput& output, HeadlessInput* input) {
    const std::optional<std::vector<Text>> operands =
        prepareChange(commandLine, settings, output, input);
    if (!operands || operands->empty()) {
        return kExitFailure;
    }
    const Text& domain = (*operands)[0];
    const bool userNamed = operands->size() > 1;
    const Text userName = userNamed ? (*operands)[1] : Text();
    HeadlessAccountList list;
    AccountFileState state;
    if (!loadFile(settings, list, state, output)) {
        return kExitFailure;
    }
    // Every row of the account goes: a file written by hand may hold it twice.
    std::vector<int> rows;
    std::vector<Text> userNames;
    for (int row = 0; row < list.rowCount(); ++row) {
        const std::optional<AccountRow> cells = list.readRow(row);
        if (cells && sameDomain(cells->domain, domain) &&
            (!userNamed || cells->userName == userName)) {
            rows.push_back(row);
            if (std::find(userNames.begin(), userNames.end(), cells->userName) == userNames.end()) {
                userNames.push_back(cells->userName);
            }
        }
    }
    if (rows.empty()) {
        output.printError(notFoundLine(domain, userName));
        return kExitFailure;
    }
    if (userNames.size() > 1) {
        output.printError(whichUserLine(domain, userNames));
        return kExitFailure;
    }
    const AccountRow removed{userNames.front(), "", list.getCell(rows.front(), Domain), "", ""};
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        list.deleteRow(*row);
    }
    if (!saveFile(settings, list, state, output)) {
        return kExitFailure;
    }
    output.printLine(removedLine(removed));
    return kExitSuccess;
}

int listAccounts(const HeadlessSettings& settings, HeadlessOutput& output) {
    if (settings.accountFile.empty()) {
        output.printError(settings.filesProblem);
        return kExitFailure;
    }
    HeadlessAccountList list;
    AccountFileState state;
    if (!loadFile(settings, list, state, output)) {
        return kExitFailure;
    }
    std::vector<AccountRow> accounts = list.takeRows();
    std::erase_if(accounts, [](const AccountRow& row) { return !namesAccount(row); });
    for (const Text& line : accountTableLines(accounts, settings.accountFile)) {
        output.printLine(line);
    }
    return kExitSuccess;
}

}  // namespace

int runAccountCommand(const CommandLine& commandLine, const HeadlessSettings& settings,
                      HeadlessOutput& output, HeadlessInput* input) {
    switch (commandLine.command) {
        case HeadlessCommand::Add:
            return addAccount(commandLine, settings, output, input);
        case HeadlessCommand::Remove:
            return removeAccount(commandLine, settings, output, input);
        case HeadlessCommand::List:
            return listAccounts(settings, output);
        default:
            break;
    }
    return kExitUsageError;
}

}  // namespace quorvel
