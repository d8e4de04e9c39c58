// Start-up, shutdown and the fatal error path; the same on every platform.
#include "app/program.h"

#include <algorithm>
#include <vector>

#include "accounts/account_file.h"
#include "app/public_ip.h"
#include "app/window_system.h"
#include "ddns/update_state.h"
#include "platform/file_system.h"
#include "platform/http.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/threads.h"

namespace quorvel {

namespace {

std::vector<ExitRoutine>& exitRoutines() {
    static std::vector<ExitRoutine> routines;
    return routines;
}

int runStartupRoutine() {
    return 0;
}  // the program has nothing to prepare

}  // namespace

void registerExitRoutine(ExitRoutine routine) {
    auto& routines = exitRoutines();
    if (std::find(routines.begin(), routines.end(), routine) == routines.end()) {
        routines.push_back(routine);
    }
}

void runExitRoutines() {
    auto routines = std::move(exitRoutines());
    exitRoutines().clear();
    for (ExitRoutine routine : routines) {
        routine();
    }
}

void onExit() {
    publicIpText.clear();
    publicIpText.shrink_to_fit();
}

Text fatalErrorText(const Text& message) {
    Text text = "运行时出错!\r\n\r\n";
    if (!message.empty()) {
        text += "错误信息：" + message + "\r\n";
    }
    return text;
}

void reportFatalError(const Text& message) {
    showMessageBox(fatalErrorText(message), kFatalErrorTitle, MessageIcon::Error);
    endProcessAtOnce(-1);
}

Text unsavedAtClose;

int startProgram(WindowSystem& windowSystem) {
    setCurrentDirectory(runDirectory());
    // Two windows on one file would each save their own list over the other's at their close.
    const Text accountFile = accountFilePath();
    if (!accountFile.empty() && !windowSystem.claimAccountFile(accountFile)) {
        return 0;
    }
    // The window never reads the unattended run's records, so it clears what killed saves of
    // them left, as it does for its own file.
    if (!accountFile.empty()) {
        removeLeftoverCopies(stateFilePathFor(accountFile));
    }
    registerExitRoutine(onExit);
    runStartupRoutine();
    if (!windowSystem.createMainWindow()) {
        reportFatalError(kMainWindowFailedMessage);
    }
    if (windowSystem.mainWindowExists()) {
        windowSystem.runMessageLoop();
    }
    if (!unsavedAtClose.empty()) {
        writeErrorLine(unsavedAtClose);
        return kExitNotSaved;
    }
    return 0;
}

int finishProgram(int exitCode) {
    runExitRoutines();
    // An update run that is still going ends with the process, in the middle of its request if
    // need be: nothing waits for it, and it no longer reaches the list, which is gone.
    abortAllHttpFetches();
    if (runningDetachedThreads() > 0) {
        endProcessAtOnce(exitCode);
    }
    return exitCode;
}

}  // namespace quorvel
