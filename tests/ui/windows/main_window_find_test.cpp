// Type-to-find in the account list: letters typed into the focused list select the first row whose
// user name starts with them, as in any Windows list; and the search behind it, as the list view
// asks for it (LVN_ODFINDITEMW), on the list's own rows.
#include <string>
#include <vector>

#include "support/memory_account_list.h"
#include "ui/windows/list_find.h"
#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// The user names, in the list's order.
const std::vector<Cells> kRows = {
    {"alice", "", "a.example.net", "", ""}, {"Bob", "", "b.example.net", "", ""},
    {"carol", "", "c.example.net", "", ""}, {"chen", "", "d.example.net", "", ""},
    {"张三", "", "e.example.net", "", ""},  {"Dave", "", "f.example.net", "", ""},
};

struct TypedCase {
    const char* name;
    int selectedBefore;  // -1: none
    const wchar_t* typed;
    int selectedAfter;  // -1: none
};

void PrintTo(const TypedCase& typed, std::ostream* out) {
    *out << typed.name;
}

const TypedCase kTypedCases[] = {
    {"FirstLetterFindsTheFirstRowWithIt", -1, L"c", 2},
    {"MoreLettersNarrowTheMatch", -1, L"ch", 3},
    {"UpperCaseLettersFindLowerCaseNames", -1, L"CA", 2},
    {"LowerCaseLettersFindUpperCaseNames", -1, L"da", 5},
    {"ChineseCharactersFindTheirName", -1, L"张", 4},
    {"NoMatchLeavesNoSelection", -1, L"x", -1},
    {"NoMatchKeepsTheSelectedRow", 1, L"q", 1},
    {"TheSearchStartsAfterTheSelectedRow", 2, L"c", 3},
    {"TheSearchWrapsAroundToTheTop", 3, L"a", 0},
    {"ALongerPrefixThatNoNameHasMovesNothingFurther", 0, L"bz", 1},
};

// A fresh window for each case: the list view gathers typed letters into one search only while
// they come in quick succession, and a new list has gathered none.
class TypeToFindTest : public MainWindowFixture, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypeToFindTest, TypedLettersSelectTheMatchingRow) {
    const TypedCase& typed = GetParam();
    addRows(kRows);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_NO_FATAL_FAILURE(giveFocus("超级列表框1"));
    if (typed.selectedBefore >= 0) {
        ASSERT_TRUE(clickRow(*window_, list(), typed.selectedBefore));
        ASSERT_EQ(listSelectedRow(list()), typed.selectedBefore);
    }
    // As the keyboard delivers characters to the focused list; all of them are posted before any
    // is handled, so they reach the list as one quick succession.
    for (const wchar_t* c = typed.typed; *c != L'\0'; ++c) {
        PostMessageW(GetFocus(), WM_CHAR, *c, kKeyRepeatOnce);
    }
    ASSERT_TRUE(servePosted(window_.get()));
    EXPECT_EQ(listSelectedRow(list()), typed.selectedAfter);
    EXPECT_EQ(window_->accountList()->selectedRow(), typed.selectedAfter);
    EXPECT_EQ(GetFocus(), list()) << "the focus stays in the list";
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeToFindTest, testing::ValuesIn(kTypedCases),
                         [](const testing::TestParamInfo<TypedCase>& info) {
                             return std::string(info.param.name);
                         });

// The search itself, on a list's rows, for every kind of request a list view makes.
TEST(ListFind, RequestsAreAnsweredAsAListViewThatHeldTheTextsWould) {
    MemoryAccountList rows;
    std::vector<MemoryAccountList::Row> cells;
    for (const Cells& row : kRows) {
        cells.push_back(row);
    }
    cells.push_back({"carol", "", "twin.example.net", "", ""});  // 6: the same name again
    cells.push_back(
        {"\x81\x30\x81\x30", "", "g.example.net", "", ""});  // 7: U+0080, shown as U+FFFD
    rows.setRows(cells);
    struct Case {
        UINT flags;
        const wchar_t* key;
        int start;
        int found;
    };
    const Case cases[] = {
        {LVFI_PARTIAL | LVFI_WRAP, L"c", 0, 2},
        {LVFI_PARTIAL | LVFI_WRAP, L"c", 3, 3},    // the start row itself counts
        {LVFI_PARTIAL | LVFI_WRAP, L"car", 3, 6},  // the first one from the start
        {LVFI_PARTIAL | LVFI_WRAP, L"a", 1, 0},    // wraps to the top
        {LVFI_PARTIAL, L"a", 1, -1},               // no wrapping asked
        {LVFI_PARTIAL | LVFI_WRAP, L"BOB", 0, 1},  // letters fold
        {LVFI_PARTIAL | LVFI_WRAP, L"z", 0, -1},
        {LVFI_PARTIAL | LVFI_WRAP, L"", 4, 4},    // every name starts with nothing
        {LVFI_PARTIAL | LVFI_WRAP, L"c", 99, 2},  // a start outside the rows is the top
        {LVFI_PARTIAL | LVFI_WRAP, L"c", -1, 2},
        {LVFI_STRING | LVFI_WRAP, L"ca", 0, -1},  // a whole name, not its start
        {LVFI_STRING | LVFI_WRAP, L"CAROL", 3, 6},
        {LVFI_STRING | LVFI_WRAP, L"张三", 0, 4},
        {LVFI_PARTIAL | LVFI_WRAP, L"\xFFFD", 0, 7},  // the name as the list shows it
        {LVFI_PARAM, L"alice", 0, -1},                // the rows carry no item data
        {LVFI_PARTIAL | LVFI_WRAP, nullptr, 0, -1},
    };
    for (const Case& c : cases) {
        NMLVFINDITEMW request{};
        request.hdr.code = LVN_ODFINDITEMW;
        request.iStart = c.start;
        request.lvfi.flags = c.flags;
        request.lvfi.psz = c.key;
        EXPECT_EQ(findRequestedRow(rows, request), c.found)
            << "flags " << c.flags << " start " << c.start << " key "
            << (c.key == nullptr ? "(none)" : std::to_string(std::wstring(c.key).size()));
    }
}

TEST(ListFind, OnlyAsciiLettersFoldTheirCase) {
    struct Case {
        const wchar_t* shown;
        const wchar_t* key;
        bool partial;
        bool matches;
    };
    const Case cases[] = {
        {L"Alice", L"aL", true, true},
        {L"Alice", L"alice", false, true},
        {L"Alice", L"alic", false, false},
        {L"al", L"alice", true, false},
        {L"\u00C9mile", L"\u00E9", true, false},  // É and é: not ASCII
        {L"\uFF21b", L"a", true, false},          // a full-width Ａ is no a
        {L"[x]", L"{", true, false},              // [ and { differ by the same bit as A and a
        {L"", L"", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(userNameMatches(c.shown, c.key, c.partial), c.matches)
            << std::wstring(c.shown).size() << " " << std::wstring(c.key).size() << " "
            << c.partial;
    }
}

}  // namespace
}  // namespace quorvel::test
