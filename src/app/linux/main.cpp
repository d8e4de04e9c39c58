// The program's entry on Linux: the Qt application around the portable start-up and shutdown.
#include <QApplication>

#include <cstdio>
#include <vector>

#include "accounts/account_file.h"
#include "app/headless_update.h"
#include "app/linux/terminal_output.h"
#include "app/program.h"
#include "ddns/update_state.h"
#include "platform/linux/gbk.h"
#include "platform/process.h"
#include "ui/linux/qt_window_system.h"

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// Without a display Qt would abort with a core dump; the program reports its fatal error instead,
// on standard error since no box can be shown, and ends with exit code -1.
void reportToolkitFailure(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        qtDefaultHandler(type, context, text);
        return;
    }
    const std::string report =
        quorvel::textToUtf8(quorvel::fatalErrorText(quorvel::kMainWindowFailedMessage));
    std::fputs(report.c_str(), stderr);
    quorvel::endProcessAtOnce(-1);
}

// The run without a window: no toolkit object is created, so no display is ever needed.
int runWithoutWindow(quorvel::HeadlessCommand command) {
    quorvel::TerminalOutput output;
    quorvel::HeadlessSettings settings;
    settings.accountFile = quorvel::accountFilePath();
    settings.stateFile = quorvel::stateFilePathFor(settings.accountFile);
    settings.version = QUORVEL_VERSION;
    return quorvel::runHeadless(command, settings, output);
}

}  // namespace

int main(int argc, char** argv) {
    // A kill keeps its default effect here: the run ends, its scheduler sees the signal, and the
    // state file, replaced whole or not at all, stays sound.
    const quorvel::HeadlessCommand command =
        quorvel::parseHeadlessArguments(std::vector<quorvel::Text>(argv + 1, argv + argc));
    if (command != quorvel::HeadlessCommand::Window) {
        return quorvel::finishProgram(runWithoutWindow(command));
    }
    // Before anything else of the window's, so that a logout or a kill during the start-up ends
    // the program too.
    quorvel::handleTerminationSignals();
    qtDefaultHandler = qInstallMessageHandler(reportToolkitFailure);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtDefaultHandler);
    quorvel::installQtMessageBoxes();

    quorvel::QtWindowSystem windowSystem;
    return quorvel::finishProgram(quorvel::startProgram(windowSystem));
}
