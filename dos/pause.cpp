// `pause` with the terminal's key mode: one key, unechoed and without Enter.
#include "held.h"
#include "keys.h"
#include "terminal.h"

#include <cerrno>
#include <csignal>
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

// On a terminal that is not the run's controlling terminal, Ctrl-C would
// signal whoever has that one's foreground (the shell the run was started
// from): the keys come as bytes instead, and the pause acts on them itself.
termios key_mode_of_bytes(const termios &before) {
    termios mode = key_mode(before);
    mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    return mode;
}

bool is_key(cc_t key, cc_t wanted) {
    return wanted != _POSIX_VDISABLE && key == wanted;
}

// Waits for the key that ends the pause. On a terminal every read gives a
// byte until it hangs up or is no longer the run's to read: then it ends the
// run. Where the keys come as bytes, Ctrl-C and Ctrl-\ raise their signals
// as the terminal would have, and Ctrl-Z, which could stop nothing that a
// shell looks after, is passed over.
void wait_for_key(const termios &before, bool bytes) {
    for (;;) {
        std::string key = read_key(STDIN_FILENO);
        if (key.empty())
            end_as_hangup();
        const cc_t first = static_cast<cc_t>(key[0]);
        if (!bytes || key.size() != 1)
            return;
        if (is_key(first, before.c_cc[VINTR]))
            raise(SIGINT); // unless it was ignored, the run ends here
        else if (is_key(first, before.c_cc[VQUIT]))
            raise(SIGQUIT);
        else if (!is_key(first, before.c_cc[VSUSP]))
            return;
    }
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
    // Before the prompt, which would be drawn over another's screen.
    if (terminal_lost(STDIN_FILENO))
        end_as_hangup();
    termios before;
    const bool terminal = tcgetattr(STDIN_FILENO, &before) == 0;
    const bool bytes = terminal && tcgetpgrp(STDIN_FILENO) == -1 && errno == ENOTTY;
    // A prompt shown again after `fg` is for the user at the terminal, not a log.
    if (terminal && held::hold(STDIN_FILENO, bytes ? key_mode_of_bytes : key_mode,
                               isatty(STDOUT_FILENO) == 1 ? prompt : nullptr)) {
        show(prompt, failed);
        held::again_due = 1;
        wait_for_key(before, bytes);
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
