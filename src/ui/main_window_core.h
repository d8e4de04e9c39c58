// What both front ends' main windows share: where the accounts are kept, the provider, the list
// as the commands see it, and the events that run the same way on every toolkit.
#pragma once

#include <functional>
#include <memory>

#include "ui/event_map.h"
#include "ui/window_layout.h"

namespace quorvel {

class MainWindowCore : public MainWindowControls {
  public:
    std::shared_ptr<AccountList> accountList() final { return list_; }
    Text accountFile() final { return accountFile_; }
    Text accountSource() final { return accountSource_; }
    const DdnsEndpoints& endpoints() final { return endpoints_; }
    std::shared_ptr<UpdateLedger> updateLedger() final { return ledger_; }

    // The created event: all controls exist and the window is not yet shown.
    void runCreatedEvent();

  protected:
    // The account file defaults to peizhi.ini in this copy's files folder, the endpoints to the
    // provider's, the ledger's clock to the steady clock.
    MainWindowCore(Text accountFile, DdnsEndpoints endpoints,
                   SecondsClock clock = steadySecondsClock());

    // The front end's list from now on; detaching it is what the list's own detach() does.
    template <typename List>
    void holdList(std::shared_ptr<List> list) {
        detachList_ = [list] { list->detach(); };
        list_ = std::move(list);
    }
    // A worker that still holds the list now meets an empty one.
    void detachList();
    // The window is closing and its controls still exist: the accounts are saved, every row of
    // them, and only then is the list let go.
    void runWillBeDestroyedEvent(CloseCause cause = CloseCause::ByUser);
    // The command of the popup menu's item that the user chose.
    void runPopupItem(PopupItem item);

  private:
    Text accountFile_;
    Text accountSource_;
    DdnsEndpoints endpoints_;
    std::shared_ptr<AccountList> list_;
    std::function<void()> detachList_;
    std::shared_ptr<UpdateLedger> ledger_;
};

}  // namespace quorvel
