// The start-up and loop of the Qt front end.
#include "ui/linux/qt_window_system.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include "platform/linux/termination_signals.h"
#include "platform/process.h"

namespace quorvel {

bool QtWindowSystem::claimAccountFile(const Text& accountFile) {
    claim_ = std::make_unique<AccountFileClaim>(accountFile);
    if (!claim_->claim()) {
        claim_.reset();
        return false;
    }
    if (!claim_->problem().empty()) {
        // The window opens all the same: a second one on the file is the lesser harm.
        writeErrorLine("无法确保帐号文件 " + accountFile +
                       " 只在一个窗口中打开: " + claim_->problem() + "; 窗口照常打开");
    }
    claim_->onAskedToShow([this] { comeForward(); });
    return true;
}

// A later start on the same file: the window, or the box that the start-up shows before it, comes
// to the front, restored if it was minimised.
void QtWindowSystem::comeForward() {
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr && mainWindowExists() && window_->isVisible()) {
        front = window_;
    }
    if (front == nullptr) {
        return;
    }
    front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    front->show();
    front->raise();
    front->activateWindow();
}

bool QtWindowSystem::createMainWindow() {
    // Until the loop runs, closing a window (a box shown while the main window is being created)
    // must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    closeOnTermination();
    window_ = new MainWindow();
    window_->runCreatedEvent();
    if (mainWindowExists()) {
        markWindowShown();
        window_->showCentred();
    }
    return true;
}

bool QtWindowSystem::mainWindowExists() {
    return window_ && !terminated_;
}

// Once the window is shown, a session that ends, or a kill, closes it with no one to ask, so the
// accounts are saved or the reason goes to standard error; then every loop ends, a box's included.
void QtWindowSystem::closeOnTermination() {
    const int descriptor = terminationSignalDescriptor();
    if (descriptor < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [this, descriptor] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(descriptor, &byte, 1);
        if (mainWindowExists()) {
            terminated_ = true;
            window_->closeUnattended();
        }
        QCoreApplication::exit(0);
    });
}

void QtWindowSystem::runMessageLoop() {
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
    // The window has saved and is gone: a new start may open the file.
    claim_.reset();
}

}  // namespace quorvel
