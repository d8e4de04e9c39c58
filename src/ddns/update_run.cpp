// The batch update run on its worker thread.
#include "ddns/update_run.h"

#include "accounts/account_row.h"
#include "ddns/update_request.h"
#include "platform/threads.h"

namespace quorvel {

namespace {

// A row without user name, password and domain names no account: it was emptied, or never held
// one. Sending it would only present empty credentials to the provider.
bool namesNoAccount(const AccountRow& row) {
    return row.userName.empty() && row.password.empty() && row.domain.empty();
}

}  // namespace

void updateAllHosts(AccountList& list, const DdnsEndpoints& endpoints) {
    const std::stop_token windowGone = list.whenGone();
    const int rows = list.rowCount();
    for (int row = 0; row < rows && !windowGone.stop_requested(); ++row) {
        // One read for the whole row, so that its texts are one account's, whatever the user
        // does meanwhile. A row deleted since the count was taken is no longer there.
        const std::optional<AccountRow> account = list.readRow(row);
        if (!account || namesNoAccount(*account)) {
            continue;
        }
        const Text verdict = updateHost(account->userName, account->password, account->domain,
                                        account->ip, endpoints, windowGone);
        list.setCell(row, AccountColumn::Status, verdict);
    }
}

void startUpdateThread(std::shared_ptr<AccountList> list, const DdnsEndpoints& endpoints) {
    // The worker shares the list, which stays valid (and empty) after the window has gone.
    startDetachedThread([list = std::move(list), endpoints] { updateAllHosts(*list, endpoints); });
}

}  // namespace quorvel
