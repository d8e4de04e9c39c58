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
        // The source stays as it is, so it needs no backup: the save writes GBK elsewhere, over
        // what the file there is now (nothing, as a rule).
        window.accountFileState.encoding = FileEncoding::Gbk;
        window.accountFileState.original.clear();
        window.accountFileState.onDisk = fingerprintOfFile(file);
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
    const Text file = window.accountFile();
    AccountFileState& state = window.accountFileState;
    bool overwriteAgreed = false;
    for (;;) {
        // Rows that another program wrote into the file meanwhile, or a file put where the clear
        // deleted it, are not the window's to overwrite unasked. A file that cannot be read at
        // all now (another program holds it) cannot be compared, nor, as a rule, replaced: the
        // save's failure says so, and a retry looks again.
        const FileContent content = readWholeFile(file);
        const FileFingerprint now = fingerprintOfRead(file, content);
        const bool unreadable = !content.complete && !content.tooLarge && content.bytes.empty();
        if (!overwriteAgreed && !unreadable && !sameContent(now, state.onDisk)) {
            if (cause == CloseCause::Unattended) {
                unsavedAtClose = changedFileLine(file);
                return false;
            }
            if (askMessageBox(changedFileQuestion(file), kChangedFileTitle, MessageIcon::Warning,
                              MessageButtons::YesNo) != MessageAnswer::Yes) {
                return false;
            }
            overwriteAgreed = true;
        }
        const WriteFailure failure = saveAccountFile(*window.accountList(), file, state);
        if (failure == WriteFailure::None) {
            return true;
        }
        if (cause == CloseCause::Unattended) {
            unsavedAtClose = saveFailedLine(file, failure);
            return false;
        }
        const MessageAnswer answer =
            askMessageBox(saveFailedMessage(file, failure), kSaveFailedTitle, MessageIcon::Error,
                          MessageButtons::RetryOrClose);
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
    const bool fileGoes = window.accountFileMayBeReplaced;
    const Text file = window.accountFile();
    if (!askYesNo(clearQuestion(file, fileGoes,
                                fileGoes ? conversionBackupsOf(file) : std::vector<Text>{}),
                  kClearTitle)) {
        return;
    }
    // Accounts read from a file beside the program that cannot go would come back at the next
    // start, unless a file in the settings folder takes its place.
    clearAccounts(*window.accountList(), file, fileGoes, window.accountFileState.keptLines,
                  window.accountSource() != file);
    window.updateLedger()->allRowsDeleted();
    if (fileGoes) {
        // The close compares with what the clear left (as a rule nothing), and a close after it
        // must not bring back the original of a file that was to be converted.
        AccountFileState& state = window.accountFileState;
        state.onDisk = fingerprintOfFile(file);
        state.encoding = FileEncoding::Gbk;
        Bytes().swap(state.original);
    }
    // The fields after the IP went with their rows; an account added anew has none.
    if (window.accountList()->rowCount() == 0) {
        window.accountFileState.extraFields.clear();
    }
}

}  // namespace quorvel
