// File access on Windows in folders whose names the ANSI code page lacks, the user's settings
// folder, and what a replaced file keeps: real files in a temporary folder and in the Wine
// prefix's own roaming folder.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/windows/wide_text.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

DWORD attributesOf(const Text& path) {
    return ::GetFileAttributesW(wideFromText(path).c_str());
}

std::size_t entriesIn(const Text& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(wideFromText(folder)))) {
        ++count;
    }
    return count;
}

// Names in GB18030, as this build's literals are: GBK with a second byte of 0x5C, Hangul, an
// emoji beside ASCII.
const char* const kFolderNames[] = {"账户\x95\x5C", "한글", "dyn😀"};

TEST(FileFolders, EveryFileFunctionTakesAFolderNamedInAnyScript) {
    const test::TempDir dir;
    const Bytes content = textToBytes("u|p|d|\r\n");
    for (const char* name : kFolderNames) {
        SCOPED_TRACE(name);
        const Text folder = dir.path() + "\\" + name;
        ASSERT_TRUE(::CreateDirectoryW(wideFromText(folder).c_str(), nullptr));
        const Text file = folder + "\\peizhi.ini";
        EXPECT_TRUE(mayCreateFilesIn(folder));
        EXPECT_TRUE(saveWouldSucceed(file));
        ASSERT_EQ(replaceFileContent(file, content), WriteFailure::None);
        EXPECT_TRUE(pathExists(file));
        EXPECT_EQ(readWholeFile(file).bytes, content);
        EXPECT_EQ(replaceFileContent(file, content), WriteFailure::None) << "replaced";
        EXPECT_TRUE(mayRewrite(file));
        const Text leftover = file + ".quorvel-save-77-1";
        ASSERT_EQ(replaceFileContent(leftover, content), WriteFailure::None);
        removeLeftoverCopies(file);
        EXPECT_FALSE(pathExists(leftover));
        EXPECT_EQ(entriesIn(folder), 1u);
        EXPECT_TRUE(setCurrentDirectory(folder));
        wchar_t current[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, current);
        EXPECT_EQ(textFromWide(current), folder);
        EXPECT_TRUE(setCurrentDirectory(dir.path()));
        EXPECT_TRUE(deleteFile(file));
        EXPECT_FALSE(pathExists(file));
    }
}

TEST(FileFolders, TheSettingsFolderIsQuorvelInTheRoamingApplicationData) {
    PWSTR roaming = nullptr;
    ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming)));
    const Text expected = textFromWide(roaming) + "\\Quorvel";
    ::CoTaskMemFree(roaming);
    EXPECT_EQ(userConfigFolder(), expected);
}

TEST(FileFolders, TheOwnFolderIsMadeWithTheFoldersAboveItAndTriedForAFile) {
    const test::TempDir dir;
    const Text taken = dir.path() + "\\taken";
    test::writeFileBytes(taken, "");  // a file where a folder should be
    const struct {
        const char* name;
        Text folder;
        bool usable;
    } cases[] = {
        {"new", dir.path() + "\\한글\\Quorvel", true},
        {"there already", dir.path() + "\\한글\\Quorvel", true},
        {"missing folders above", dir.path() + "\\a\\b😀\\Quorvel", true},
        {"a file in its place", taken, false},
        {"a file above it", taken + "\\Quorvel", false},
        {"no folder at all", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeOwnFolder(c.folder), c.usable);
        if (c.usable) {
            EXPECT_EQ(attributesOf(c.folder) & FILE_ATTRIBUTE_DIRECTORY,
                      DWORD{FILE_ATTRIBUTE_DIRECTORY});
            EXPECT_EQ(entriesIn(c.folder), 0u) << "the trial leaves nothing behind";
        }
    }
}

// The run directory through GetModuleFileNameW: the whole path, every character of it.
TEST(FileFolders, TheRunDirectoryIsTheWidePathOfThisProgramsFolder) {
    wchar_t path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::wstring program(path, n);
    EXPECT_EQ(runDirectory(), textFromWide(program.substr(0, program.rfind(L'\\'))));
}

}  // namespace
}  // namespace quorvel
