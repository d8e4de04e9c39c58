// The main window as the event map sees it, on a plain account list: what the window's events are
// tested with, apart from any toolkit.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ddns/update_ledger.h"
#include "support/memory_account_list.h"
#include "ui/event_map.h"

namespace quorvel::test {

class FakeWindow final : public MainWindowControls {
  public:
    FakeWindow(Text file, DdnsEndpoints endpoints)
        : file_(std::move(file)), endpoints_(std::move(endpoints)) {}
    std::shared_ptr<AccountList> accountList() override { return list; }
    Text entryText(EntryBox box) override { return entries[box]; }
    Text accountFile() override { return file_; }
    Text accountSource() override { return source.empty() ? file_ : source; }
    const DdnsEndpoints& endpoints() override { return endpoints_; }
    std::shared_ptr<UpdateLedger> updateLedger() override { return ledger; }
    void loadStarts() override { loadSteps.push_back(list->rowCount()); }
    void loadEnds() override {
        loadSteps.push_back(list->rowCount());
        if (onLoadEnds) {
            onLoadEnds();
        }
    }

    std::shared_ptr<MemoryAccountList> list = std::make_shared<MemoryAccountList>();
    std::shared_ptr<UpdateLedger> ledger = std::make_shared<UpdateLedger>();
    std::vector<int> loadSteps;  // the rows in the list at each end of the load
    std::function<void()> onLoadEnds;
    std::map<EntryBox, Text> entries;
    Text source;  // empty: the account file

  private:
    Text file_;
    DdnsEndpoints endpoints_;
};

}  // namespace quorvel::test
