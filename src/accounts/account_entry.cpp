// The checks of a new account: the texts, the IP, and the accounts already listed.
#include "accounts/account_entry.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "ddns/ip_address.h"
#include "ddns/update_state.h"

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

Text duplicateAccountMessage(int row, const Text& domain) {
    // A domain loaded from the file may be of any length: the box names it by its start.
    constexpr std::size_t kNamedCharacters = 64;
    const Text start = startOfText(domain, kNamedCharacters);
    const Text named = shownText(start) + (start.size() < domain.size() ? "…" : "");
    return "这个帐号已在列表第 " + std::to_string(row) + " 行 (" + named + "), 不能重复添加！";
}

Text nonGbkCharacterMessage(const Text& character) {
    return "“" + character + "”无法保存到帐号文件中 (GBK 编码没有这个字符), 请换用其他字符。";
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

EntryCheck checkNewAccount(AccountList& list, const AccountRow& account) {
    EntryCheck check;
    const std::initializer_list<const Text*> texts = {&account.userName, &account.password,
                                                      &account.domain, &account.ip};
    if (account.userName.empty() || account.password.empty() || account.domain.empty()) {
        check.refusal = EntryRefusal::MissingField;
        return check;
    }
    // The file has no escaping: such a text would come back as other accounts after a restart.
    for (const Text* text : texts) {
        if (!fitsInAccountFile(*text)) {
            check.refusal = EntryRefusal::UnstorableText;
            return check;
        }
    }
    // The file is GBK: such a character would be lost by the other build and by every editor.
    for (const Text* text : texts) {
        const std::size_t at = findNonGbkCharacter(*text);
        if (at != Text::npos) {
            check.refusal = EntryRefusal::NonGbkCharacter;
            check.character = text->substr(at, characterLength(*text, at));
            return check;
        }
    }
    // Anything else would go into the update's query as it stands, cut or not an address at all.
    if (!isAcceptedIp(account.ip)) {
        check.refusal = EntryRefusal::IpNotV4;
        return check;
    }
    // A second row of one account would be sent right after the first: the provider takes
    // requests that come so close together for abuse.
    check.existingRow = findAccount(list, account.userName, account.domain);
    if (check.existingRow >= 0) {
        check.refusal = EntryRefusal::Duplicate;
    }
    return check;
}

}  // namespace quorvel
