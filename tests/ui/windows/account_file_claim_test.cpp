// The key that one window per account file is claimed under: one key for every spelling of a file,
// and another for each other file, whatever characters its folders' names hold.
#include "ui/windows/account_file_claim.h"

#include <gtest/gtest.h>

#include "platform/windows/wide_text.h"

namespace quorvel {
namespace {

Text pathOf(const wchar_t* wide) {
    return textFromWide(wide);
}

TEST(AccountFileKey, IsOneForEverySpellingOfAFileAndAnotherForEachOtherFile) {
    const struct {
        const wchar_t* first;
        const wchar_t* second;
        bool sameFile;
    } cases[] = {
        {L"C:\\Quorvel\\peizhi.ini", L"c:\\QUORVEL\\PEIZHI.INI", true},
        {L"C:\\Quorvel\\peizhi.ini", L"C:\\Quorvel\\.\\sub\\..\\peizhi.ini", true},
        {L"C:\\帐号\\peizhi.ini", L"c:\\帐号\\PEIZHI.ini", true},
        {L"C:\\Quorvel\\peizhi.ini", L"C:\\Quorvel2\\peizhi.ini", false},
        // Characters that code page 936 lacks: each would be "?" there.
        {L"C:\\한글\\peizhi.ini", L"C:\\한국\\peizhi.ini", false},
        {L"C:\\dyn😀\\peizhi.ini", L"C:\\dyn😁\\peizhi.ini", false},
        {L"C:\\한글\\peizhi.ini", L"C:\\??\\peizhi.ini", false},
        {L"C:\\dyn😀\\peizhi.ini", L"C:\\dyn😀\\peizhi.ini", true},
    };
    for (const auto& paths : cases) {
        const Text first = pathOf(paths.first);
        const Text second = pathOf(paths.second);
        EXPECT_EQ(accountFileKey(first) == accountFileKey(second), paths.sameFile)
            << first << " / " << second;
    }
}

}  // namespace
}  // namespace quorvel
