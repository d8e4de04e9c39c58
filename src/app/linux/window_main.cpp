// The window program on Linux, the window module's entry: the Qt application around the portable
// start-up and shutdown.
#include <QApplication>

#include <cstdio>
#include <string>
#include <type_traits>

#include "app/linux/window_module.h"
#include "app/program.h"
#include "platform/linux/encoding.h"
#include "platform/linux/termination_signals.h"
#include "platform/process.h"
#include "ui/linux/qt_message_boxes.h"
#include "ui/linux/qt_translations.h"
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
    std::string report =
        quorvel::textToUtf8(quorvel::fatalErrorText(quorvel::kMainWindowFailedMessage));
    // The core's lines end as Windows ends them; a terminal or the journal wants LF alone.
    std::erase(report, '\r');
    std::fputs(report.c_str(), stderr);
    quorvel::endProcessAtOnce(-1);
}

}  // namespace

// The build this module belongs to; the program loads only a module of its own build.
extern "C" __attribute__((visibility("default"))) const char quorvelWindowBuildId[] =
    QUORVEL_BUILD_ID;

// The core it calls is the program's, with the program's state: which copy runs, the exit
// routines, the signal handling.
extern "C" __attribute__((visibility("default"))) int quorvelRunWindow(int argc, char** argv) {
    static_assert(std::is_same_v<decltype(&quorvelRunWindow), quorvel::WindowEntry>);
    // From now on a signal after the window has shown closes it as its close button does.
    quorvel::handleTerminationSignals();
    qtDefaultHandler = qInstallMessageHandler(reportToolkitFailure);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtDefaultHandler);
    // Qt's own texts (the standard buttons, the text boxes' menus) in the window's language.
    const quorvel::QtTranslations qtTranslations;
    quorvel::installQtMessageBoxes();

    quorvel::QtWindowSystem windowSystem;
    return quorvel::finishProgram(quorvel::startProgram(windowSystem));
}
