#include "startup.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace startup {

int open_standard_descriptors() {
    // In order: with the lower ones open, open() takes the one that is closed.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (open("/dev/null", O_RDWR) == -1)
            return errno;
    }
    return 0;
}

} // namespace startup
