// The editing commands, run on the UI thread from the main window's event map.
#include "ui/editing_commands.h"

#include "accounts/account_row.h"
#include "app/public_ip.h"
#include "ddns/update_state.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "ui/account_file_messages.h"

namespace quorvel {

void addAccount(AccountList& list, const std::function<Text(EntryBox)>& readEntry) {
    Text required[3];
    const EntryBox boxes[3] = {EntryBox::UserName, EntryBox::Password, EntryBox::Domain};
    for (int i = 0; i < 3; ++i) {
        required[i] = readEntry(boxes[i]);
        if (required[i].empty()) {  // nothing is trimmed: a text of spaces counts as filled
            showMessageBox(kMissingFieldsMessage, kMissingFieldsTitle, MessageIcon::Error);
            return;
        }
    }
    const Text ip = readEntry(EntryBox::Ip);
    const EntryCheck check = checkNewAccount(list, {required[0], required[1], required[2], ip, ""});
    switch (check.refusal) {
        case EntryRefusal::None:
            break;
        case EntryRefusal::MissingField:  // the boxes were read filled: not reached
        case EntryRefusal::UnstorableText:
            showMessageBox(kUnstorableTextMessage, kDefaultMessageTitle, MessageIcon::Information);
            return;
        case EntryRefusal::NonGbkCharacter:
            showMessageBox(nonGbkCharacterMessage(check.character), kDefaultMessageTitle,
                           MessageIcon::Information);
            return;
        case EntryRefusal::IpNotV4:
            showMessageBox(kIpNotV4Message, kDefaultMessageTitle, MessageIcon::Information);
            return;
        case EntryRefusal::Duplicate:
            showMessageBox(
                duplicateAccountMessage(check.existingRow + 1,
                                        list.getCell(check.existingRow, AccountColumn::Domain)),
                kDefaultMessageTitle, MessageIcon::Information);
            return;
    }
    const int row = list.insertRow(required[0]);
    if (row < 0) {
        showMessageBox(kRowRefusedMessage, kDefaultMessageTitle, MessageIcon::Error);
        return;
    }
    list.setCell(row, AccountColumn::Password, required[1]);
    list.setCell(row, AccountColumn::Domain, required[2]);
    list.setCell(row, AccountColumn::Ip, ip);
    list.setCell(row, AccountColumn::Status, ip.empty() ? publicIpText : ip);
}

void deleteSelectedAccount(AccountList& list) {
    list.deleteRow(list.selectedRow());
}

void clearAccounts(AccountList& list, const Text& accountFile, bool fileMayGo,
                   const std::vector<KeptLine>& keptLines, bool fileStays) {
    list.deleteAllRows();
    if (fileMayGo) {
        // The originals that conversions kept hold the same accounts and passwords.
        for (const Text& backup : conversionBackupsOf(accountFile)) {
            deleteFile(backup);
        }
    }
    if (fileMayGo && (!keptLines.empty() || fileStays)) {
        // Lines that were never accounts were not the user's to clear here.
        if (writeWholeFile(accountFile, textToBytes(accountFileText(list, keptLines)))) {
            deleteFile(stateFilePathFor(accountFile));
        }
    } else if (fileMayGo) {
        // A missing or undeletable file is no error to the user. The headless run's records of
        // the accounts go with them, unless the accounts stay in a file that may not go.
        if (deleteFile(accountFile)) {
            deleteFile(stateFilePathFor(accountFile));
        }
    }
}

}  // namespace quorvel
