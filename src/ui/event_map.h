// Which user action runs which command: the main window's event map, shared by every front end.
#pragma once

#include <memory>

#include "accounts/account_list.h"
#include "ddns/endpoints.h"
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
    // Where the accounts are kept: peizhi.ini beside the executable.
    virtual Text accountFile() = 0;
    // The provider the updates and the address lookup go to.
    virtual const DdnsEndpoints& endpoints() = 0;

    // Set by the start-up: false when the account file exists but was not read completely. Such a
    // file holds accounts that the list lacks, so it is neither replaced nor deleted while the
    // program runs.
    bool accountFileMayBeReplaced = true;
    // Set by the window: why the accounts cannot be saved at all (an installed copy whose
    // settings folder cannot be made or written); empty when they can.
    Text filesProblem;
};

// All controls exist, the window is not yet visible: load the accounts, then look up the address.
// Where the accounts cannot be saved, a box says so first, and nothing is written this session.
void onMainWindowCreated(MainWindowControls& window);
// The window is closing and its controls still exist: save the accounts.
void onMainWindowWillBeDestroyed(MainWindowControls& window);
void onAddClicked(MainWindowControls& window);
void onUpdateClicked(MainWindowControls& window);
void onDeleteChosen(MainWindowControls& window);
void onClearChosen(MainWindowControls& window);

}  // namespace quorvel
