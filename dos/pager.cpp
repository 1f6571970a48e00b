// The pager behind `dir ... | more`: the system's `more`, started with
// standard streams and an environment set up for it alone, so that nothing of
// the runner's own is changed around the start.
#include "pager.h"

#include "held.h"

#include "outside.h"
#include "terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace dos {

namespace {

// A pipe with both ends above the standard descriptors and closed on exec:
// with one of those closed, pipe() would hand it out, and the pager's own
// standard streams would be put over the listing's way in.
bool listing_pipe(int fds[2]) {
    int made[2];
    if (pipe(made) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        fds[i] = fcntl(made[i], F_DUPFD_CLOEXEC, 3);
        close(made[i]);
    }
    if (fds[0] != -1 && fds[1] != -1)
        return true;
    for (int i = 0; i < 2; ++i)
        if (fds[i] != -1)
            close(fds[i]);
    return false;
}

// Ours, with MORE set to "-e" before the user's own options. util-linux's more
// (2.38 on) waits for a key at the end of its input unless given -e, which
// POSIX defines. It goes in MORE, not on the command line: BusyBox's more
// refuses -e, but ignores MORE and ends by itself anyway.
std::vector<std::string> pager_environment() {
    std::vector<std::string> env;
    std::string more = "MORE=-e";
    bool seen = false;
    for (char **var = environ; *var != nullptr; ++var) {
        if (std::strncmp(*var, "MORE=", 5) != 0) {
            env.push_back(*var);
        } else if (!seen) { // the one getenv would find
            seen = true;
            if ((*var)[5] != '\0')
                more += std::string(" ") + (*var + 5);
        }
    }
    env.push_back(more);
    return env;
}

// util-linux's more reads its keys from its standard error: with ours sent to
// a file it would wait at its prompt for keys that never come. Its standard
// error is the terminal it shows the listing on, our standard output.
int start_more(int input, pid_t &pid) {
    std::vector<std::string> env = pager_environment();
    std::vector<char *> envp;
    for (std::string &var : env)
        envp.push_back(&var[0]);
    envp.push_back(nullptr);

    // Held from its first instant, and started with the signals as they were.
    sigset_t guarded = guarded_signals(), was;
    sigprocmask(SIG_BLOCK, &guarded, &was);
    process::Handover how;
    how.input = input;
    how.errors_to_output = true;
    how.env = envp.data();
    how.mask = &was;
    std::string path = process::find_program("more");
    int err = path.empty() ? ENOENT : process::start_program(path, {"more"}, how, pid);
    if (err == 0)
        hold_child(pid);
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return err;
}

// While the pager waits for keys, the run may lose the terminal: the shell
// it came from may leave with the run in its background (`bg; exit`), or
// take the terminal back for good from a run it never knew, as it does once
// the subshell of `(sheetrun &)` has ended. The run's group then has no
// shell to bring it back, and each read of the pager fails at once, which it
// would spin on for ever; a read it had begun before goes on taking the
// keys typed at the shell. Nothing tells the run when the terminal is taken:
// it looks again now and then, and at once when its parent has gone (Linux
// tells it). With no timer, only that end is seen where it is told.
const int look_again = SIGURG; // ignored unless caught: nothing else is told

// A pager left in its read takes the keys typed at the shell until the next
// look: soon enough for keys that come at a person's speed.
constexpr long look_every_ns = 50 * 1000 * 1000;

#if defined(_POSIX_TIMERS) && _POSIX_TIMERS > 0
timer_t looks;
bool have_looks = false;

void look_now_and_then() {
    sigevent how = {};
    how.sigev_notify = SIGEV_SIGNAL;
    how.sigev_signo = look_again;
    have_looks = timer_create(CLOCK_MONOTONIC, &how, &looks) == 0;
    itimerspec every = {{0, look_every_ns}, {0, look_every_ns}};
    if (have_looks)
        timer_settime(looks, 0, &every, nullptr);
}

void stop_looking() {
    if (have_looks)
        timer_delete(looks);
    have_looks = false;
}
#else
void look_now_and_then() {}
void stop_looking() {}
#endif

// The pager's mode, as the run last saw it in the terminal's foreground.
termios pager_mode;
volatile sig_atomic_t pager_mode_seen = 0;

// A pager that the shell's taking of the terminal left in a read is killed,
// and cannot give the terminal its mode back: the run does, unless someone
// (the shell) has set a mode of their own since. SIGTTOU is blocked here,
// which lets the mode be set from the background.
void give_mode_back() {
    termios now;
    if (pager_mode_seen && tcgetattr(held::fd, &now) == 0 && held::same_mode(now, pager_mode) &&
        !held::same_mode(now, held::mode_before))
        tcsetattr(held::fd, TCSANOW, &held::mode_before);
}

extern "C" void on_look_again(int) {
    int saved_errno = errno;
    if (terminal_lost(STDOUT_FILENO)) {
        give_mode_back();
        end_as_hangup();
    }
    if (held::in_foreground() && tcgetattr(held::fd, &pager_mode) == 0)
        pager_mode_seen = 1;
    errno = saved_errno;
}

struct sigaction before_watch;

sigset_t watch_signals() {
    sigset_t set = guarded_signals();
    sigaddset(&set, look_again);
    return set;
}

// No look comes in while the watch is set up or taken down; the runner's own
// calls go on where a look broke in.
void watch_terminal() {
    sigset_t watch = watch_signals(), was;
    sigprocmask(SIG_BLOCK, &watch, &was);
    struct sigaction look = {};
    look.sa_handler = on_look_again;
    look.sa_mask = guarded_signals();
    sigaddset(&look.sa_mask, SIGTTOU);
    look.sa_flags = SA_RESTART;
    sigaction(look_again, &look, &before_watch);
    pager_mode_seen = 0;
    look_now_and_then();
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, look_again);
#endif
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

void unwatch_terminal() {
    sigset_t watch = watch_signals(), was;
    sigprocmask(SIG_BLOCK, &watch, &was);
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, 0);
#endif
    stop_looking();
    sigaction(look_again, &before_watch, nullptr);
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

} // namespace

void page(const std::function<void(int)> &show) {
    int fds[2];
    pid_t pid;
    bool piped = listing_pipe(fds);
    bool held = piped && hold_terminal(STDOUT_FILENO);
    // A pager could read no key there but a failure, and would spin on it
    // for ever: the run ends as a hangup would end it.
    if (held) {
        watch_terminal();
        if (terminal_lost(STDOUT_FILENO))
            end_as_hangup();
    }
    if (!held || start_more(fds[0], pid) != 0) {
        if (held) {
            unwatch_terminal();
            release_terminal();
        }
        if (piped) {
            close(fds[0]);
            close(fds[1]);
        }
        return show(STDOUT_FILENO);
    }
    // Only `more` may hold the reading end: when it quits early, the writes
    // below must fail at once rather than wait for a reader.
    close(fds[0]);
    // Quitting `more` early must not end the run with SIGPIPE.
    struct sigaction ignore = {}, before;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &before);
    show(fds[1]);
    close(fds[1]);
    sigaction(SIGPIPE, &before, nullptr);

    // Left unreaped until it is no longer held, so that its number cannot
    // pass to another process that the guard would then signal.
    siginfo_t ended;
    while (waitid(P_PID, pid, &ended, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
    }
    unwatch_terminal();
    release_terminal(); // also after a pager ended by a signal, in a mode of its own
    // An option or a MORE it does not take: it says so and exits with a
    // status, having shown nothing.
    int status = process::wait_for(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        show(STDOUT_FILENO);
}

} // namespace dos
