// The program's entry on Windows: the Win32 window system around the portable start-up and
// shutdown, or, with arguments, the headless run on the console it was started from.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "app/headless_update.h"
#include "app/program.h"
#include "app/windows/console_output.h"
#include "app/windows/console_stop.h"
#include "ui/windows/win32_window_system.h"

namespace {

// The arguments as the C runtime split them, in the ANSI code page like every text of the core:
// the options are ASCII, and an argument that is none of them is refused without being shown.
std::vector<quorvel::Text> commandLineArguments() {
    std::vector<quorvel::Text> arguments;
    for (int i = 1; i < __argc; ++i) {
        arguments.emplace_back(__argv[i]);
    }
    return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const quorvel::HeadlessCommand command =
        quorvel::parseHeadlessArguments(commandLineArguments());
    if (command != quorvel::HeadlessCommand::Window) {
        quorvel::ConsoleOutput output;
        // After the console is attached: its Ctrl+C stops the run, which saves what finished.
        const quorvel::ConsoleStop interruption;
        const int code =
            quorvel::runHeadless(command, quorvel::programSettings(command, QUORVEL_VERSION),
                                 output, interruption.stopToken());
        interruption.endAsInterruptedIfStopped();
        return quorvel::finishProgram(code);
    }
    quorvel::installWin32MessageBoxes();
    int exitCode = 0;
    {
        quorvel::Win32WindowSystem windowSystem;
        exitCode = quorvel::startProgram(windowSystem);
    }
    return quorvel::finishProgram(exitCode);
}
