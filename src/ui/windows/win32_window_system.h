// The window system on Win32: claims the account file, creates the main window, shows it, and runs
// the UI thread's message loop.
#pragma once

#include <memory>

#include "app/window_system.h"
#include "ui/windows/account_file_claim.h"
#include "ui/windows/main_window.h"
#include "ui/windows/message_boxes.h"

namespace quorvel {

class Win32WindowSystem final : public WindowSystem {
  public:
    // The account file defaults to peizhi.ini beside the executable, the endpoints to the
    // provider's.
    explicit Win32WindowSystem(Text accountFile = {}, DdnsEndpoints endpoints = {});
    ~Win32WindowSystem() override;

    // A named mutex of the file's path; the window of another process that holds it is asked to
    // come to the front.
    bool claimAccountFile(const Text& accountFile) override;
    bool createMainWindow() override;
    bool mainWindowExists() override;
    // Until the quit request: each message goes first to the main window's own handling, then,
    // unless consumed, is translated and dispatched.
    void runMessageLoop() override;

    // The window once createMainWindow has made it; null before.
    MainWindow* mainWindow() const { return window_.get(); }

  private:
    Text accountFile_;
    DdnsEndpoints endpoints_;
    std::unique_ptr<MainWindow> window_;
    AccountFileClaim claim_;
};

}  // namespace quorvel
