// The console control handler of the headless run. Windows calls it on a thread of its own; the
// process ends as soon as it returns FALSE, so it waits for the run to save and end the process.
#include "app/windows/console_stop.h"

#include <windows.h>

namespace quorvel {

namespace {

std::stop_source& consoleStop() {
    static std::stop_source source;
    return source;
}

// Longer than a run needs to save its records after a stop; Windows itself ends a process whose
// console is closing 5 s after the event.
constexpr DWORD kLongestWaitMs = 10000;

BOOL WINAPI onControlEvent(DWORD) {
    consoleStop().request_stop();
    ::Sleep(kLongestWaitMs);  // the run ends the process before this is over
    return FALSE;
}

}  // namespace

ConsoleStop::ConsoleStop() {
    ::SetConsoleCtrlHandler(onControlEvent, TRUE);
}

ConsoleStop::~ConsoleStop() {
    ::SetConsoleCtrlHandler(onControlEvent, FALSE);
}

std::stop_token ConsoleStop::stopToken() const {
    return consoleStop().get_token();
}

void ConsoleStop::endAsInterruptedIfStopped() const {
    if (consoleStop().stop_requested()) {
        ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
}

}  // namespace quorvel
