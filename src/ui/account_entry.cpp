// The add command's checks of the IP and of accounts already listed.
#include "ui/account_entry.h"

#include <optional>
#include <string>

#include "accounts/account_row.h"
#include "ddns/ip_address.h"
#include "ddns/update_state.h"

namespace quorvel {

Text duplicateAccountMessage(int row, const Text& domain) {
    // A domain loaded from the file may be of any length: the box names it by its start.
    constexpr std::size_t kNamedCharacters = 64;
    const Text start = startOfText(domain, kNamedCharacters);
    const Text named = shownText(start) + (start.size() < domain.size() ? "…" : "");
    return "这个帐号已在列表第 " + std::to_string(row) + " 行 (" + named + "), 不能重复添加！";
}

bool isAcceptedIp(const Text& ip) {
    if (ip.empty()) {
        return true;
    }
    const std::optional<IpAddress> address = parseIpAddress(ip);
    return address && address->isV4;
}

int findAccount(AccountList& list, const Text& userName, const Text& domain) {
    const int rows = list.rowCount();
    for (int row = 0; row < rows; ++row) {
        // The user name first: it differs in almost every other row, so the domain is seldom read.
        if (list.getCell(row, AccountColumn::UserName) == userName &&
            sameDomain(list.getCell(row, AccountColumn::Domain), domain)) {
            return row;
        }
    }
    return -1;
}

}  // namespace quorvel
