// The program's entry on Windows: the Win32 window system around the portable start-up and
// shutdown, or, with arguments, the headless run on the console it was started from (in a message
// box when Explorer started it, with no console and no streams).
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <vector>

#include "accounts/account_file.h"
#include "app/headless_update.h"
#include "app/program.h"
#include "app/windows/console_input.h"
#include "app/windows/console_output.h"
#include "app/windows/console_stop.h"
#include "platform/windows/wide_text.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/win32_window_system.h"

namespace {

// The arguments as the system splits the wide command line: a path dropped onto the program
// keeps every character of its folders' names, which the ANSI code page may lack.
std::vector<quorvel::Text> commandLineArguments() {
    std::vector<quorvel::Text> arguments;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(quorvel::textFromWide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

// The commands whose text is all they do; without a console it would be seen nowhere.
bool onlyShowsText(quorvel::HeadlessCommand command) {
    return command == quorvel::HeadlessCommand::Help ||
           command == quorvel::HeadlessCommand::Version ||
           command == quorvel::HeadlessCommand::UsageError ||
           command == quorvel::HeadlessCommand::Status;
}

int runHeadless(const quorvel::CommandLine& commandLine) {
    const quorvel::HeadlessCommand command = commandLine.command;
    const quorvel::HeadlessSettings settings = quorvel::programSettings(command, QUORVEL_VERSION);
    quorvel::ConsoleOutput output;
    if (!output.reachesAnyone() && onlyShowsText(command)) {
        quorvel::installWin32MessageBoxes();
        quorvel::MessageBoxOutput box;
        const int code = quorvel::runHeadless(commandLine, settings, box);
        box.show(command == quorvel::HeadlessCommand::UsageError
                     ? quorvel::MessageIcon::Warning
                     : quorvel::MessageIcon::Information);
        return code;
    }
    // After the console is attached: its Ctrl+C stops the run, which saves what finished.
    const quorvel::ConsoleStop interruption;
    quorvel::ConsoleInput input;
    const int code =
        quorvel::runHeadless(commandLine, settings, output, interruption.stopToken(), &input);
    interruption.endAsInterruptedIfStopped();
    return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before any file is used: the files stay beside the program where they can be saved there.
    quorvel::setProgramCopy(quorvel::ProgramCopy::Standalone);
    const quorvel::CommandLine commandLine =
        quorvel::parseCommandLine(commandLineArguments(), quorvel::ArgumentStyle::Windows);
    if (commandLine.command != quorvel::HeadlessCommand::Window) {
        return quorvel::finishProgram(runHeadless(commandLine));
    }
    quorvel::installWin32MessageBoxes();
    int exitCode = 0;
    {
        quorvel::Win32WindowSystem windowSystem;
        exitCode = quorvel::startProgram(windowSystem);
    }
    return quorvel::finishProgram(exitCode);
}
