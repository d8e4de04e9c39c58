// The main window's part that is the same on every toolkit.
#include "ui/main_window_core.h"

#include "accounts/account_file.h"

namespace quorvel {

MainWindowCore::MainWindowCore(Text accountFile, DdnsEndpoints endpoints, SecondsClock clock)
    : accountFile_(std::move(accountFile)),
      endpoints_(std::move(endpoints)),
      ledger_(std::make_shared<UpdateLedger>(std::move(clock))) {
    // With no account file given, the files folder decides both the file and the source it is read
    // from; a given file is its own source.
    if (accountFile_.empty()) {
        const FilesFolder files = filesFolder();
        accountFile_ = accountFileIn(files);
        accountSource_ = accountSourceIn(files);
        // An unusable folder sets only the problem; a usable folder whose source is read-only sets
        // only the notice.
        if (!files.usable) {
            filesProblem = unusableFolderMessage(files);
        } else if (!files.readOnlySource.empty()) {
            filesNotice = movedFileMessage(files);
        }
    } else {
        accountSource_ = accountFile_;
    }
}

void MainWindowCore::runCreatedEvent() {
    onMainWindowCreated(*this);
}

void MainWindowCore::detachList() {
    // detachList_ stays empty until holdList runs, so a call before then does nothing.
    if (detachList_) {
        detachList_();
    }
}

void MainWindowCore::runWillBeDestroyedEvent(CloseCause cause) {
    // The handler runs before the detach, so it still sees every row of the list.
    onMainWindowWillBeDestroyed(*this, cause);
    detachList();
}

void MainWindowCore::runPopupItem(PopupItem item) {
    switch (item) {
        case PopupItem::Delete:
            onDeleteChosen(*this);
            break;
        case PopupItem::Clear:
            onClearChosen(*this);
            break;
    }
}

}  // namespace quorvel
