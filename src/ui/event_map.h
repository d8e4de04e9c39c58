// Which user action runs which command: the main window's event map, shared by every front end.
#pragma once

#include <memory>

#include "accounts/account_file.h"
#include "accounts/account_list.h"
#include "ddns/endpoints.h"
#include "ddns/update_ledger.h"
#include "platform/text.h"
#include "ui/editing_commands.h"

namespace quorvel {

// The main window as the commands see it.
class MainWindowControls {
  public:
    virtual ~MainWindowControls() = default;
    // The list stays valid for a worker thread after the window is gone; its calls then do nothing.
    virtual std::shared_ptr<AccountList> accountList() = 0;
    virtual Text entryText(EntryBox box) = 0;
    // Where the accounts are saved: peizhi.ini in this copy's files folder.
    virtual Text accountFile() = 0;
    // Where they are read from at the start: the account file, or a file beside the program that
    // cannot be replaced, until the first save.
    virtual Text accountSource() { return accountFile(); }
    // The provider the updates and the address lookup go to.
    virtual const DdnsEndpoints& endpoints() = 0;
    // What the window's runs hold and what the provider said of each account since the start;
    // shared with the runs, which may outlive the window.
    virtual std::shared_ptr<UpdateLedger> updateLedger() = 0;
    // Around the load of the account file, which adds the rows one at a time: a list that is slow
    // to grow row by row may wait until the end to show them all.
    virtual void loadStarts() {}
    virtual void loadEnds() {}

    // Set by the start-up: false when the account file exists but was not read completely, or
    // when no save of it could succeed. Such a file holds accounts that the list lacks, or cannot
    // take the list's, so it is neither replaced nor deleted while the program runs.
    bool accountFileMayBeReplaced = true;
    // What the start-up learnt of the account file, which every save needs.
    AccountFileState accountFileState;
    // Set by the window: why the accounts cannot be saved at all (an installed copy whose
    // settings folder cannot be made or written); empty when they can.
    Text filesProblem;
    // Set by the window: that the accounts are read from one file and saved in another (see
    // movedFileMessage); empty when they are one.
    Text filesNotice;
};

// Who closes the window: the user, who can be asked what to do when the save fails, or the
// session's end or a signal, when no one can be asked.
enum class CloseCause { ByUser, Unattended };

// All controls exist, the window is not yet visible: load the accounts, then look up the address.
// Where the accounts cannot be saved, or the file will be converted, a box says so first.
void onMainWindowCreated(MainWindowControls& window);
// The window is closing and its controls still exist: save the accounts. A file that something
// else changed since the window read, saved or cleared it is overwritten only when the user says
// so (changedFileQuestion; the default keeps it); an unattended close keeps it and records that in
// unsavedAtClose. When the save fails, a user is asked to retry or to close without saving; an
// unattended close records why in unsavedAtClose instead. Returns whether the accounts are in the
// file.
bool onMainWindowWillBeDestroyed(MainWindowControls& window, CloseCause cause = CloseCause::ByUser);
void onAddClicked(MainWindowControls& window);
void onUpdateClicked(MainWindowControls& window);
void onDeleteChosen(MainWindowControls& window);
void onClearChosen(MainWindowControls& window);

}  // namespace quorvel
