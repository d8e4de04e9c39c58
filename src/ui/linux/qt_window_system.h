// The window system on Qt: claims the account file, creates the main window, shows it, and runs the
// event loop.
#pragma once

#include <QPointer>

#include <memory>

#include "app/window_system.h"
#include "ui/linux/account_file_claim.h"
#include "ui/linux/main_window.h"
#include "ui/linux/qt_message_boxes.h"

namespace quorvel {

class QtWindowSystem final : public WindowSystem {
  public:
    bool claimAccountFile(const Text& accountFile) override;
    bool createMainWindow() override;
    bool mainWindowExists() override;
    void runMessageLoop() override;

  private:
    void closeOnTermination();
    void comeForward();

    std::unique_ptr<AccountFileClaim> claim_;
    QPointer<MainWindow> window_;
    bool terminated_ = false;  // closed by a signal: not to be shown or looped on
};

}  // namespace quorvel
