// SIGTERM, SIGHUP and SIGINT during the window's life: the program ends with exit code 0, at once
// while no window has been shown (there is nothing to save yet), afterwards through a socket that
// the window's loop reads, so that the window closes as its close button does.
#pragma once

namespace quorvel {

// From now on the three signals are handled as above. A second call starts afresh.
void handleTerminationSignals();
// From now on the three signals end the program at once with exit code 0, as before the window is
// shown, and no socket is made: the program's entry, until the window's module takes over.
void endAtOnceOnTermination();
// From now on a signal is passed to the loop instead of ending the program.
void markWindowShown();
// The socket that becomes readable once a signal came after the window was shown; -1 when the
// signals are not handled.
int terminationSignalDescriptor();

}  // namespace quorvel
