// The search of the list view's find requests over the account rows, on the UI thread.
#include "ui/windows/list_find.h"

#include <string>

#include "accounts/account_row.h"
#include "platform/text.h"
#include "platform/windows/wide_text.h"

namespace quorvel {

namespace {

// Vista's name for a partial search; older headers lack it.
constexpr UINT kFindSubstring = 0x0004;  // LVFI_SUBSTRING

// Windows' list view folds case in its own searches; here only ASCII letters fold, so that a
// typed letter never matches a different character of another script.
wchar_t foldedAscii(wchar_t character) {
    return character >= L'A' && character <= L'Z' ? static_cast<wchar_t>(character - L'A' + L'a')
                                                  : character;
}

}  // namespace

bool userNameMatches(std::wstring_view shown, std::wstring_view key, bool partial) {
    if (shown.size() < key.size() || (!partial && shown.size() != key.size())) {
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (foldedAscii(shown[i]) != foldedAscii(key[i])) {
            return false;
        }
    }
    return true;
}

int findRequestedRow(AccountList& rows, const NMLVFINDITEMW& request) {
    const LVFINDINFOW& find = request.lvfi;
    // Only texts are searched: the rows carry no item data (LVFI_PARAM) and no positions.
    if ((find.flags & (LVFI_STRING | LVFI_PARTIAL | kFindSubstring)) == 0 || find.psz == nullptr) {
        return -1;
    }
    const std::wstring_view key(find.psz);
    const bool partial = (find.flags & (LVFI_PARTIAL | kFindSubstring)) != 0;
    const int count = rows.rowCount();
    const int start = request.iStart >= 0 && request.iStart < count ? request.iStart : 0;
    const auto matches = [&](int row) {
        return userNameMatches(wideFromText(shownText(rows.getCell(row, UserName))), key, partial);
    };
    for (int row = start; row < count; ++row) {
        if (matches(row)) {
            return row;
        }
    }
    if ((find.flags & LVFI_WRAP) != 0) {
        for (int row = 0; row < start; ++row) {
            if (matches(row)) {
                return row;
            }
        }
    }
    return -1;
}

}  // namespace quorvel
