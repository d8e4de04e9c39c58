// The start-up and loop of the Qt front end, and its message boxes.
#include "ui/linux/qt_window_system.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/linux/gbk.h"
#include "platform/message_box.h"

namespace quorvel {

namespace {

int signalPipe[2] = {-1, -1};

// Read by the signal handler, so it has to be lock-free.
std::atomic<bool> windowShown{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onTerminationSignal(int) {
    // Before the window is first shown there is nothing to save, and the UI thread may be blocked
    // in the start-up lookup, where no loop would read the pipe: the program ends here and now.
    if (!windowShown.load()) {
        ::_exit(0);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void handleTerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool QtWindowSystem::createMainWindow() {
    // Until the loop runs, closing a window (a box shown while the main window is being created)
    // must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    closeOnTermination();
    window_ = new MainWindow();
    window_->runCreatedEvent();
    if (mainWindowExists()) {
        windowShown = true;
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
    if (signalPipe[0] < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [this] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(signalPipe[0], &byte, 1);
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
    });
}

}  // namespace quorvel
