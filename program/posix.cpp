#include "program.h"
#include "system.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace program {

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

void ignore_file_size_limit() {
    // Ignored, it stays ignored in the tools too, as a shell's `trap '' XFSZ`
    // leaves it: a tool's own writes past the limit fail as ours do.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool is_terminal(std::FILE *stream) {
    return isatty(fileno(stream)) == 1;
}

int write_reason(int why) {
    return why;
}

// A terminal shows the bytes as they are.
bool write_console_line(std::FILE *, const std::string &) {
    return false;
}

// No system starts a program in a folder of its own choosing.
bool in_system_folder(std::string &) {
    return false;
}

} // namespace program
