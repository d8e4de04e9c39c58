// The program's entry on Linux: the run without a window, or the window from its module. This
// executable links no toolkit, so a scheduler's run loads nothing it does not use.
#include <vector>

#include "accounts/account_file.h"
#include "app/headless_update.h"
#include "app/linux/terminal_output.h"
#include "app/linux/window_module.h"
#include "app/program.h"
#include "ddns/update_state.h"

namespace {

// The run without a window: no display is ever needed.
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
    return quorvel::runWindowModule(argc, argv);
}
