// The program's entry on Linux: the run without a window, or the window from its module. This
// executable links no toolkit, so a scheduler's run loads nothing it does not use.
#include <csignal>
#include <vector>

#include "accounts/account_file.h"
#include "app/headless_update.h"
#include "app/linux/terminal_input.h"
#include "app/linux/terminal_output.h"
#include "app/linux/watch_main.h"
#include "app/linux/window_module.h"
#include "app/program.h"
#include "platform/linux/standard_streams.h"
#include "platform/linux/termination_watch.h"

int main(int argc, char** argv) {
    // Before anything is opened: a stream closed by the launcher ("quorvel --update >&-") would
    // otherwise lend its number to peizhi.ini, the state file or a socket, and take our lines.
    quorvel::openMissingStandardStreams();
    // Where this copy keeps its files is the build's decision: see quorvel_program in the build.
    const bool installedCopy = QUORVEL_INSTALLED_COPY;
    quorvel::setProgramCopy(installedCopy ? quorvel::ProgramCopy::Installed
                                          : quorvel::ProgramCopy::Portable);
    const quorvel::CommandLine commandLine =
        quorvel::parseCommandLine(std::vector<quorvel::Text>(argv + 1, argv + argc));
    if (commandLine.command == quorvel::HeadlessCommand::Watch) {
        std::signal(SIGPIPE, SIG_IGN);
        return quorvel::finishProgram(quorvel::runLinuxWatch(commandLine));
    }
    if (commandLine.command != quorvel::HeadlessCommand::Window) {
        // A reader that goes away early ("quorvel --update | head -1") costs only the lines: the
        // remaining accounts are still sent and the state is still saved.
        std::signal(SIGPIPE, SIG_IGN);
        // A kill stops the run, which saves what finished; the process then ends as killed.
        quorvel::TerminationWatch kills;
        quorvel::TerminalOutput output;
        quorvel::TerminalInput input(kills.stopToken());
        const int code = quorvel::runHeadless(
            commandLine, quorvel::programSettings(commandLine.command, QUORVEL_VERSION), output,
            kills.stopToken(), &input);
        kills.endAsKilledIfSignalled();
        return quorvel::finishProgram(code);
    }
    return quorvel::runWindowModule(argc, argv);
}
