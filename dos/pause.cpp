// `pause` with the terminal's key mode: one key, unechoed and without Enter.
#include "held.h"
#include "keys.h"
#include "terminal.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace dos {

namespace {

// One key, unechoed and without Enter; Ctrl-C still raises SIGINT.
termios key_mode(const termios &before) {
    termios mode = before;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// The prompt is out before the wait, or the failure is told: said after the
// key, it would come too late for a user who sees no prompt.
void show(const char *prompt, const std::function<void(int why)> &failed) {
    errno = 0;
    if (std::fputs(prompt, stdout) == EOF || std::fflush(stdout) != 0)
        failed(errno != 0 ? errno : EIO);
}

} // namespace

void pause(const std::function<void(int why)> &failed) {
    const char *prompt = "Press any key to continue . . .";
    // A prompt shown again after `fg` is for the user at the terminal, not a log.
    if (isatty(STDIN_FILENO) == 1 &&
        held::hold(STDIN_FILENO, key_mode, isatty(STDOUT_FILENO) == 1 ? prompt : nullptr)) {
        show(prompt, failed);
        held::again_due = 1;
        read_key(STDIN_FILENO);
        release_terminal();
    } else {
        // A file or pipe gives one byte; at its end there is nothing to wait for.
        show(prompt, failed);
        unsigned char byte;
        read_byte(STDIN_FILENO, byte);
    }
    std::fputs("\n", stdout);
}

} // namespace dos
