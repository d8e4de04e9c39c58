// Standard input, output and error as a launcher may leave them: closed.
#pragma once

namespace quorvel {

// Opens /dev/null in place of any of the three that is closed, so that no file or socket opened
// later takes its number and receives the lines meant for the terminal.
void openMissingStandardStreams();

}  // namespace quorvel
