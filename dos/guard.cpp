// The guard that keeps a run whole when the user interrupts it: while the
// terminal is held, the signals that end the run end its child first, give
// the terminal its mode back and end the run by the same signal. The
// handlers call only what is safe in a signal handler.
#include "terminal.h"

#include "held.h"

#include <cerrno>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace dos {

namespace held {

int fd = -1;
termios mode_before;
termios run_mode;
bool run_mode_known = false;
bool keys = false;
const char *again = nullptr;
volatile sig_atomic_t again_due = 0;
// Read in the handlers: an atomic that needs no lock is safe there.
std::atomic<pid_t> child{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free);
bool run_stops = false;

} // namespace held

namespace {

// SIGCONT among them: the end of a stop is seen where the stop was made, and
// no handler runs in the middle of another.
const int guarded[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCHLD, SIGCONT};
constexpr std::size_t guarded_count = sizeof guarded / sizeof guarded[0];
struct sigaction before[guarded_count];

extern "C" void on_ending(int);

void reap(pid_t child) {
    while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
}

// The child is told to end, and given a moment to tidy up after itself
// before it is killed. SIGTERM stands for the keys: util-linux's more takes
// them only once a key has come, and it would wait at its prompt for that.
// A run in the background kills it outright: it would tidy up a terminal
// that is no longer the run's, on the screen of whoever has it now.
void end_child(int sig) {
    pid_t child = held::child;
    if (child <= 0)
        return;
    if (!held::in_foreground()) {
        kill(child, SIGKILL);
        return reap(child);
    }
    kill(child, sig == SIGINT || sig == SIGQUIT ? SIGTERM : sig);
    kill(child, SIGCONT); // a stopped child could not act on it
    for (int tick = 0; tick < 200; ++tick) {
        if (waitpid(child, nullptr, WNOHANG) != 0)
            return; // ended, or no child of ours any longer
        timespec pause_between = {0, 10 * 1000 * 1000};
        nanosleep(&pause_between, nullptr);
    }
    kill(child, SIGKILL);
    reap(child);
}

extern "C" void on_ending(int sig) {
    end_child(sig);
    held::set_mode(held::mode_before);
    // It is blocked while this runs: its default ends the run on the way out.
    held::set_handler(sig, SIG_DFL);
    raise(sig);
}

void handler_for(int sig, const struct sigaction &was) {
    if (sig == SIGCHLD)
        held::set_handler(sig, held::on_child);
    else if (sig == SIGCONT)
        held::set_handler(sig, held::on_continue); // it continues the run, ignored or not
    else if (was.sa_handler != SIG_IGN)            // nohup's SIGHUP, a background job's Ctrl-C
        held::set_handler(sig, sig == SIGTSTP ? held::on_stop : on_ending);
}

} // namespace

void held::set_handler(int sig, void (*action)(int, siginfo_t *, void *)) {
    struct sigaction with_info = {};
    with_info.sa_sigaction = action;
    with_info.sa_flags = SA_SIGINFO;
    with_info.sa_mask = guarded_signals();
    sigaction(sig, &with_info, nullptr);
}

void held::set_handler(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = guarded_signals(); // one handler at a time
    if (handler == on_ending) {
        // Not stopped on its way out: a pager that tidies up in the
        // background stops its whole process group with SIGTTOU.
        sigaddset(&action.sa_mask, SIGTTIN);
        sigaddset(&action.sa_mask, SIGTTOU);
    }
    sigaction(sig, &action, nullptr);
}

bool held::hold(int fd, termios (*mode_for_run)(const termios &before), const char *again) {
    termios mode;
    if (tcgetattr(fd, &mode) != 0)
        return false;
    sigset_t all = guarded_signals(), was;
    sigprocmask(SIG_BLOCK, &all, &was);
    held::fd = fd;
    mode_before = mode;
    held::again = again;
    again_due = 0;
    child = -1;
    keys = mode_for_run != nullptr;
    run_mode_known = keys;
    if (keys)
        run_mode = mode_for_run(mode);
    for (std::size_t i = 0; i < guarded_count; ++i) {
        sigaction(guarded[i], nullptr, &before[i]);
        handler_for(guarded[i], before[i]);
        if (guarded[i] == SIGTSTP)
            run_stops = before[i].sa_handler != SIG_IGN;
    }
    if (keys)
        set_mode(run_mode);
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return true;
}

sigset_t guarded_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : guarded)
        sigaddset(&set, sig);
    return set;
}

void end_as_hangup() {
    on_ending(SIGHUP);
    // Blocked, as in a handler, it is delivered here.
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hangup, nullptr);
    _exit(128 + SIGHUP);
}

bool hold_terminal(int fd) {
    return held::hold(fd, nullptr, nullptr);
}

void hold_child(pid_t child) {
    held::child = child;
}

void release_terminal() {
    sigset_t all = guarded_signals(), was;
    sigprocmask(SIG_BLOCK, &all, &was);
    held::child = -1;
    held::keys = false;
    held::run_mode_known = false;
    held::again = nullptr;
    held::set_mode(held::mode_before);
    for (std::size_t i = 0; i < guarded_count; ++i)
        sigaction(guarded[i], &before[i], nullptr);
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

} // namespace dos
