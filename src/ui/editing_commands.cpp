// The editing commands, run on the UI thread from the main window's event map.
#include "ui/editing_commands.h"

#include <initializer_list>

#include "accounts/account_row.h"
#include "app/public_ip.h"
#include "ddns/update_state.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "ui/account_file_messages.h"

namespace quorvel {

bool fitsInAccountFile(const Text& text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLength(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 1 && (byte == '|' || byte < 0x20 || byte == 0x7F)) {
            return false;
        }
        at += length;
    }
    return !endsInHalfCharacter(text);
}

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
    // The file has no escaping: such a text would come back as other accounts after a restart.
    if (!fitsInAccountFile(required[0]) || !fitsInAccountFile(required[1]) ||
        !fitsInAccountFile(required[2]) || !fitsInAccountFile(ip)) {
        showMessageBox(kUnstorableTextMessage, kDefaultMessageTitle, MessageIcon::Information);
        return;
    }
    // The file is GBK: such a character would be lost by the other build and by every editor.
    for (const Text* text :
         std::initializer_list<const Text*>{&required[0], &required[1], &required[2], &ip}) {
        const std::size_t at = findNonGbkCharacter(*text);
        if (at != Text::npos) {
            const Text character = text->substr(at, characterLength(*text, at));
            showMessageBox(nonGbkCharacterMessage(character), kDefaultMessageTitle,
                           MessageIcon::Information);
            return;
        }
    }
    // Anything else would go into the update's query as it stands, cut or not an address at all.
    if (!isAcceptedIp(ip)) {
        showMessageBox(kIpNotV4Message, kDefaultMessageTitle, MessageIcon::Information);
        return;
    }
    // A second row of one account would be sent right after the first: the provider takes
    // requests that come so close together for abuse.
    const int existing = findAccount(list, required[0], required[2]);
    if (existing >= 0) {
        showMessageBox(
            duplicateAccountMessage(existing + 1, list.getCell(existing, AccountColumn::Domain)),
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
