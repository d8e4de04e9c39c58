// A closed standard stream replaced by /dev/null before the program opens anything of its own.
#include "platform/linux/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

void openMissingStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free number, which is this one: those below it are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != stream && opened >= 0) {
            ::close(opened);  // not where it was needed; nothing better can be done
        }
    }
}

}  // namespace quorvel
