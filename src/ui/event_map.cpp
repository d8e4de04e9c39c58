// The handlers behind the main window's events; each runs on the UI thread.
#include "ui/event_map.h"

#include "accounts/account_file.h"
#include "app/program.h"
#include "ddns/public_address.h"
#include "ddns/update_run.h"
#include "platform/message_box.h"
#include "ui/account_file_messages.h"

namespace quorvel {

namespace {

// The one box the start-up shows about the file, if any: a file that cannot take the session's
// changes weighs more than one that will be converted.
void tellAboutTheFile(MainWindowControls& window, bool saveable) {
    const AccountFileState& state = window.accountFileState;
    const Text& file = window.accountFile();
    if (!window.filesProblem.empty()) {
        showMessageBox(window.filesProblem, "", MessageIcon::Error);
    } else if (!window.filesNotice.empty()) {
        showMessageBox(window.filesNotice, "", MessageIcon::Information);
    } else if (!state.complete) {
        showMessageBox(unreadFileMessage(file, incompleteReason(state)), "", MessageIcon::Warning);
    } else if (!saveable) {
        showMessageBox(unsavableFileMessage(file), "", MessageIcon::Warning);
    } else if (state.encoding != FileEncoding::Gbk) {
        showMessageBox(conversionMessage(file, state.encoding, state.backupPath), "",
                       MessageIcon::Information);
    }
}

}  // namespace

void onMainWindowCreated(MainWindowControls& window) {
    const Text file = window.accountFile();
    if (!file.empty()) {
        window.loadStarts();
        window.accountFileState = loadAccountFile(*window.accountList(), window.accountSource());
        window.loadEnds();
    }
    if (window.accountSource() != file) {
        // The source stays as it is, so it needs no backup: the save writes GBK elsewhere.
        window.accountFileState.encoding = FileEncoding::Gbk;
        window.accountFileState.original.clear();
    }
    const bool saveable = window.filesProblem.empty() && !file.empty() && saveWouldSucceed(file);
    window.accountFileMayBeReplaced = window.accountFileState.complete && saveable;
    tellAboutTheFile(window, saveable);
    lookUpPublicIp(window.endpoints());
}

bool onMainWindowWillBeDestroyed(MainWindowControls& window, CloseCause cause) {
    if (!window.accountFileMayBeReplaced) {
        return false;  // the user was told at start that this session's changes stay unsaved
    }
    for (;;) {
        const WriteFailure failure =
            saveAccountFile(*window.accountList(), window.accountFile(), window.accountFileState);
        if (failure == WriteFailure::None) {
            return true;
        }
        if (cause == CloseCause::Unattended) {
            unsavedAtClose = saveFailedLine(window.accountFile(), failure);
            return false;
        }
        const MessageAnswer answer =
            askMessageBox(saveFailedMessage(window.accountFile(), failure), kSaveFailedTitle,
                          MessageIcon::Error, MessageButtons::RetryOrClose);
        if (answer != MessageAnswer::Retry) {
            return false;
        }
    }
}

void onAddClicked(MainWindowControls& window) {
    addAccount(*window.accountList(), [&window](EntryBox box) { return window.entryText(box); });
}

void onUpdateClicked(MainWindowControls& window) {
    startUpdateThread(window.accountList(), window.updateLedger(), window.endpoints());
}

void onDeleteChosen(MainWindowControls& window) {
    AccountList& list = *window.accountList();
    deleteRowTellingLedger(list, *window.updateLedger(), list.selectedRow());
}

void onClearChosen(MainWindowControls& window) {
    if (!askYesNo(clearQuestion(window.accountFile(), window.accountFileMayBeReplaced),
                  kClearTitle)) {
        return;
    }
    // Accounts read from a file beside the program that cannot go would come back at the next
    // start, unless a file in the settings folder takes its place.
    clearAccounts(*window.accountList(), window.accountFile(), window.accountFileMayBeReplaced,
                  window.accountFileState.keptLines,
                  window.accountSource() != window.accountFile());
    window.updateLedger()->allRowsDeleted();
    // The fields after the IP went with their rows; an account added anew has none.
    if (window.accountList()->rowCount() == 0) {
        window.accountFileState.extraFields.clear();
    }
}

}  // namespace quorvel
