// %APPDATA%\Quorvel of the Wine prefix the tests run in, where the program keeps its files when
// its own folder cannot take them: found as the program finds it, and emptied before and after
// each test that may use it, so that no test sees another's files.
#pragma once

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "app/windows/process_harness.h"

namespace quorvel::test {

class SettingsFolder {
  public:
    SettingsFolder() {
        PWSTR roaming = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming))) {
            path_ = textFromWide(roaming) + "\\Quorvel";
        }
        ::CoTaskMemFree(roaming);
        clear();
    }
    ~SettingsFolder() { clear(); }
    SettingsFolder(const SettingsFolder&) = delete;
    SettingsFolder& operator=(const SettingsFolder&) = delete;

    // Empty when the system named no roaming settings folder.
    const std::string& path() const { return path_; }
    std::string accountFile() const { return path_ + "\\peizhi.ini"; }
    std::string stateFile() const { return path_ + "\\quorvel-state.txt"; }
    // Made as the program would have made it, with the accounts a window saved there.
    void holdAccounts(const std::string& accounts) const {
        ::CreateDirectoryW(wideFromText(path_).c_str(), nullptr);
        writePath(accountFile(), accounts);
    }
    // Whether the program made the folder or anything in it.
    bool used() const { return !path_.empty() && pathIsThere(path_); }

  private:
    void clear() const {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(wideFromText(path_)), ignored);
        }
    }

    std::string path_;
};

}  // namespace quorvel::test
