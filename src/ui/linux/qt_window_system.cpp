// The start-up and loop of the Qt front end, and its message boxes.
#include "ui/linux/qt_window_system.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <unistd.h>

#include "platform/linux/gbk.h"
#include "platform/linux/termination_signals.h"
#include "platform/message_box.h"

namespace quorvel {

bool QtWindowSystem::claimAccountFile(const Text&) {
    return true;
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

// Once the window is shown, a session that ends, or a kill, closes it as its close button does, so
// the accounts are saved; then every loop ends, a box's included.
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
            window_->close();
        }
        QCoreApplication::exit(0);
    });
}

void QtWindowSystem::runMessageLoop() {
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::exec();
}

void installQtMessageBoxes() {
    installMessageBoxHandler([](const MessageBoxRequest& request) {
        QString text = textToQString(request.text);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QMessageBox box(
            request.icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
            textToQString(request.title), text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return MessageAnswer::Ok;
    });
}

}  // namespace quorvel
