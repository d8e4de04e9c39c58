// The program's manifest: what quorvel.exe carries (read from the file as data, as Windows reads
// it before the program starts) and what it does in a process that carries it, this test program:
// Common Controls 6 loaded, per-monitor DPI awareness, and the ANSI code page left as it is.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string>

#include "support/windows/program_path.h"
#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// The manifest resource (RT_MANIFEST, id 1) of a program, as text; empty when it has none.
std::string manifestOf(const std::wstring& program) {
    const HMODULE module = LoadLibraryExW(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return {};
    }
    std::string text;
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const HGLOBAL loaded = found == nullptr ? nullptr : LoadResource(module, found);
    if (loaded != nullptr) {
        text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

std::wstring thisProgram() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Manifest, TheProgramAsksForNoElevationCommonControls6PerMonitorDpiAndNoCodePage) {
    const std::string manifest = manifestOf(programPath(QUORVEL_EXECUTABLE));
    ASSERT_FALSE(manifest.empty()) << "quorvel.exe has no manifest resource";
    const char* const parts[] = {
        R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
        R"(publicKeyToken="6595b64144ccf1df")",
        R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">)"
        "PerMonitorV2, PerMonitor</dpiAwareness>",
        R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">)"
        "true/pm</dpiAware>",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
    };
    for (const char* part : parts) {
        EXPECT_TRUE(contains(manifest, part)) << part;
    }
    EXPECT_FALSE(contains(manifest, "activeCodePage")) << "the ANSI code page must stay GBK";
    EXPECT_FALSE(contains(manifest, "requireAdministrator"));
    // The tests' program carries the very same manifest, so what it does here, it does for users.
    EXPECT_EQ(manifestOf(thisProgram()), manifest);
}

// Wine: its comctl32 reports version 5.81 from DllGetVersion whichever copy is loaded, so there
// the copy is told by its place (the side-by-side assembly that the manifest names) and by what
// only version 6 does.
TEST_F(MainWindowTest, CommonControls6AreLoaded) {
    const HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(controls, path, MAX_PATH);
    std::wstring place = path;
    for (wchar_t& c : place) {
        c = static_cast<wchar_t>(towlower(c));
    }
    EXPECT_NE(place.find(L"\\winsxs\\"), std::wstring::npos);
    EXPECT_NE(place.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::wstring::npos);
    // The manifest's dependency redirects the DLL for the whole process.
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &redirection));
    const auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(controls, "DllGetVersion")));
    ASSERT_NE(getVersion, nullptr);
    DLLVERSIONINFO version{};
    version.cbSize = sizeof version;
    ASSERT_EQ(getVersion(&version), S_OK);
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!wine) {
        EXPECT_GE(version.dwMajorVersion, 6u);
    }
    // Only version 6's buttons answer BCM_GETIDEALSIZE: the size their caption needs.
    SIZE ideal{};
    EXPECT_TRUE(
        SendMessageW(control("按钮1"), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
    EXPECT_GT(ideal.cx, 0);
    EXPECT_LE(ideal.cx, controlRectAtDpi(ControlId::AddButton, window_->dpi()).width);
}

using AwarenessContextFunction = DPI_AWARENESS_CONTEXT(WINAPI*)();
using AwarenessFunction = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
using ProcessAwarenessFunction = HRESULT(WINAPI*)(HANDLE, int*);
using SettingsFunction = BOOL(WINAPI*)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T*);

template <typename Function>
Function lookUp(const wchar_t* module, const char* name) {
    const HMODULE loaded = LoadLibraryW(module);
    return loaded == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

// A setting of the process's activation context, which the manifest makes; empty without one.
std::wstring manifestSetting(const wchar_t* space, const wchar_t* name) {
    const auto query = lookUp<SettingsFunction>(L"kernel32.dll", "QueryActCtxSettingsW");
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (query == nullptr || !query(0, nullptr, space, name, value, std::size(value), &written)) {
        return {};
    }
    return value;
}

// Wine 8.0 makes every process per-monitor aware, manifest or not; the settings that Windows
// reads from the manifest are the part that shows the manifest at work there.
TEST(Manifest, TheProcessIsPerMonitorDpiAware) {
    EXPECT_EQ(
        manifestSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
        L"PerMonitorV2, PerMonitor");
    EXPECT_EQ(
        manifestSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
        L"true/pm");
    const auto threadContext =
        lookUp<AwarenessContextFunction>(L"user32.dll", "GetThreadDpiAwarenessContext");
    const auto awarenessOf =
        lookUp<AwarenessFunction>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    ASSERT_TRUE(threadContext != nullptr && awarenessOf != nullptr) << "Windows 10 1607 or Wine";
    EXPECT_EQ(awarenessOf(threadContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
    const auto processAwareness =
        lookUp<ProcessAwarenessFunction>(L"shcore.dll", "GetProcessDpiAwareness");
    ASSERT_NE(processAwareness, nullptr) << "Windows 8.1 or Wine";
    int awareness = -1;
    EXPECT_EQ(processAwareness(nullptr, &awareness), S_OK);
    EXPECT_EQ(awareness, 2);  // PROCESS_PER_MONITOR_DPI_AWARE
}

TEST(Manifest, TheAnsiCodePageStaysTheSystems) {
    // The tests run Wine in the Chinese locale; with activeCodePage UTF-8, Windows 10 1903 and
    // later would answer 65001.
    EXPECT_EQ(GetACP(), 936u);
}

}  // namespace
}  // namespace quorvel::test
