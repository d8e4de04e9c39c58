// The program at the system DPIs of Windows' 100 %, 150 % and 200 % scales, as a user with such a
// screen meets it. Wine takes the DPI from LogPixels when a process starts, so each case sets it,
// starts quorvel.exe and a probe (this program, running the window in its own process), and puts
// the setting back as soon as both have started. quorvel.exe's controls are compared with the
// layout table's rectangles for the DPI; the probe checks its window's font and captions inside.
#include <string>

#include "app/windows/process_harness.h"
#include "support/windows/internet_through_proxy.h"
#include "ui/windows/dpi_layout_checks.h"
#include "ui/windows/dpi_scaling.h"
#include "ui/windows/main_window_fixture.h"

namespace quorvel::test {
namespace {

// The environment variable that tells the probe which DPI its window must have.
constexpr char kProbeDpiVariable[] = "QUORVEL_PROBE_DPI";

int systemDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Run alone by the test below at another DPI, and with the others at the tests' own.
using SystemDpiProbe = MainWindowFixture;

TEST_F(SystemDpiProbe, TheWindowIsLaidOutForTheSystemDpi) {
    char wanted[16] = {};
    if (GetEnvironmentVariableA(kProbeDpiVariable, wanted, sizeof wanted) > 0) {
        ASSERT_EQ(systemDpi(), std::stoi(wanted)) << "LogPixels did not take";
    }
    EXPECT_EQ(window_->dpi(), systemDpi());
    ASSERT_NO_FATAL_FAILURE(show());
    expectLaidOutForDpi(main_, window_->dpi());
    expectFontForDpi(main_, window_->dpi());
    expectCaptionsFit(main_, window_->dpi());
    expectColumnTitlesFit(main_);
}

// Wine: the user's LogPixels comes before the machine's (HKEY_CURRENT_CONFIG\Software\Fonts),
// and a process reads it once, when it starts. The value is put back as it was, or removed.
class LogPixelsSetting {
  public:
    explicit LogPixelsSetting(DWORD dpi) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD type = 0;
        DWORD size = sizeof previous_;
        hadValue_ = RegQueryValueExW(key_, kName, nullptr, &type,
                                     reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS &&
                    type == REG_DWORD;
        set_ = RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                              sizeof dpi) == ERROR_SUCCESS;
    }
    ~LogPixelsSetting() { restore(); }
    LogPixelsSetting(const LogPixelsSetting&) = delete;
    LogPixelsSetting& operator=(const LogPixelsSetting&) = delete;

    bool set() const { return set_; }
    void restore() {
        if (key_ == nullptr) {
            return;
        }
        if (hadValue_) {
            RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_),
                           sizeof previous_);
        } else {
            RegDeleteValueW(key_, kName);
        }
        RegCloseKey(key_);
        key_ = nullptr;
    }

  private:
    static constexpr wchar_t kName[] = L"LogPixels";
    HKEY key_ = nullptr;
    DWORD previous_ = 0;
    bool hadValue_ = false;
    bool set_ = false;
};

// This program, running only the probe, with its output in the file.
class Probe {
  public:
    Probe(int dpi, const std::string& outputFile) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        output_ = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output_;
        startup.hStdError = output_;
        SetEnvironmentVariableA(kProbeDpiVariable, std::to_string(dpi).c_str());
        started_ = startProcess(
            self, "\"" + std::string(self) + "\" --gtest_filter=SystemDpiProbe.* --gtest_color=no",
            true, 0, nullptr, startup, process_, whyNotStarted_);
        SetEnvironmentVariableA(kProbeDpiVariable, nullptr);
    }
    ~Probe() {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, kKilledExitCode);
            }
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        if (output_ != INVALID_HANDLE_VALUE) {
            CloseHandle(output_);
        }
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool started() const { return started_; }
    const std::string& whyNotStarted() const { return whyNotStarted_; }
    // The probe's exit code once it has ended within the bound.
    std::optional<DWORD> exitCode() const {
        if (WaitForSingleObject(process_.hProcess, kWaitBoundMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

  private:
    HANDLE output_ = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    std::string whyNotStarted_;
};

class SystemDpiTest : public testing::TestWithParam<int> {};

TEST_P(SystemDpiTest, TheProgramsWindowIsLaidOutForIt) {
    const int dpi = GetParam();
    TempDir dir;
    const std::string probeOutput = dir.file("probe.txt");
    Installation installation;
    writeFileBytes(installation.accountFile(), "user|secret|home.example.net|\r\n");
    LoopbackHttpServer internet;
    actAsTheInternet(internet);

    LogPixelsSetting setting(static_cast<DWORD>(dpi));
    ASSERT_TRUE(setting.set());
    Program program(installation, internet.hostPort());
    ASSERT_TRUE(program.started()) << program.whyNotStarted();
    Probe probe(dpi, probeOutput);
    ASSERT_TRUE(probe.started()) << probe.whyNotStarted();
    const HWND main = program.shownMainWindow();
    const std::optional<DWORD> probeEnded = probe.exitCode();
    setting.restore();  // both have read it by now; nothing else runs at this DPI

    ASSERT_TRUE(probeEnded.has_value()) << "the probe did not end";
    EXPECT_EQ(*probeEnded, 0u) << readFileBytes(probeOutput);
    ASSERT_NE(main, nullptr);
    expectLaidOutForDpi(main, dpi);
    // quorvel.exe's fonts are its own; the font made for the same DPI here measures the same.
    const HFONT font = createControlFont(dpi);
    ASSERT_NE(font, nullptr);
    expectCaptionsFit(main, dpi, font);
    DeleteObject(font);
    EXPECT_EQ(program.cell(findControl(main, "超级列表框1"), 0, UserName), "user");
    pressEsc(main);
    EXPECT_EQ(program.exitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, SystemDpiTest, testing::Values(96, 144, 192),
                         [](const testing::TestParamInfo<int>& info) {
                             return "LogPixels" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace quorvel::test
