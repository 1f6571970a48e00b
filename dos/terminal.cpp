// The terminal's handling in the built-in interpreter: the pause's key mode,
// and the guard that keeps a run whole when the user interrupts it. The
// handlers call only what is safe in a signal handler.
//
// The terminal belongs to the process group in its foreground: the run sets
// a mode and shows a prompt only while it is that group. In the background a
// read of the terminal stops it (SIGTTIN), and its SIGCONT at `fg` gives the
// pause its mode and prompt back.
#include "terminal.h"

#include "keys.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace dos {

namespace {

// SIGCONT among them: the end of a stop is seen where the stop was made, and
// no handler runs in the middle of another.
const int guarded[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCHLD, SIGCONT};
constexpr std::size_t guarded_count = sizeof guarded / sizeof guarded[0];
struct sigaction before[guarded_count];

// What the handlers work with; set and cleared only while the guarded
// signals are blocked, but for the flags.
int held_fd = -1;
termios held_mode; // the terminal's mode before, for whoever has it next
// The run's own mode in the foreground: the pause's key mode, or the mode
// the pager had when the run last stopped in the foreground.
termios run_mode;
bool run_mode_known = false;
bool keys_held = false; // run_mode is the pause's, and set even where it is the mode before
const char *held_again = nullptr;
volatile sig_atomic_t again_due = 0; // the prompt has been shown once
// Read in the handlers: an atomic that needs no lock is safe there.
std::atomic<pid_t> held_child{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free);
bool run_stops = false;              // SIGTSTP was not ignored
volatile sig_atomic_t stopping = 0;  // stop_here() waits for SIGCONT
volatile sig_atomic_t continued = 0; // and it came

extern "C" void on_stop(int);
extern "C" void on_ending(int);

bool in_foreground() {
    return tcgetpgrp(held_fd) == getpgrp();
}

// Only the foreground sets the terminal's mode: in the background the mode
// is another's, and setting it would stop the run (SIGTTOU).
void set_mode(const termios &mode) {
    if (!in_foreground())
        return;
    while (tcsetattr(held_fd, TCSANOW, &mode) == -1 && errno == EINTR) {
    }
}

void set_handler(int sig, void (*handler)(int)) {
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
    pid_t child = held_child;
    if (child <= 0)
        return;
    if (!in_foreground()) {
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
    set_mode(held_mode);
    // It is blocked while this runs: its default ends the run on the way out.
    set_handler(sig, SIG_DFL);
    raise(sig);
}

bool same_mode(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The run goes on in the foreground: the terminal gets the run's mode (the
// shell does not give a job back the mode it stopped with), and after a
// stop the prompt is shown again. In the background it is left alone.
void go_on(bool after_stop) {
    if (!in_foreground())
        return;
    // A pager that gave the terminal its mode back as it stopped sets its
    // own again as it goes on, and must not have it undone here.
    if (run_mode_known && (keys_held || !same_mode(run_mode, held_mode)))
        set_mode(run_mode);
    if (after_stop && held_again != nullptr && again_due) {
        ssize_t shown = write(STDOUT_FILENO, held_again, std::strlen(held_again));
        (void)shown; // nothing to be done about a prompt that cannot be shown
    }
}

// Stops the run until it is continued, with the signals that end it let
// through meanwhile: a stopped run that is told to end ends as it goes on.
// False when it did not stop: the kernel drops the stop in a process group
// that no shell looks after (an orphaned one), as nobody could continue it.
bool stop_here() {
    sigset_t meanwhile = guarded_signals();
    sigdelset(&meanwhile, SIGCHLD);
    continued = 0;
    stopping = 1;
    set_handler(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &meanwhile, nullptr); // stopped here until `fg`
    sigprocmask(SIG_BLOCK, &meanwhile, nullptr);
    stopping = 0;
    set_handler(SIGTSTP, on_stop);
    return continued != 0;
}

// The whole run stops, and goes on where it was at `fg`.
void stop_run() {
    pid_t child = held_child;
    if (child > 0) {
        // Stopped for certain before the shell takes the terminal back: a
        // pager left running would go on taking the keys typed at the shell.
        kill(child, SIGSTOP);
        siginfo_t info;
        while (waitid(P_PID, child, &info, WSTOPPED | WEXITED | WNOWAIT) == -1 && errno == EINTR) {
        }
    }
    if (in_foreground()) {
        termios now;
        if (!keys_held && tcgetattr(held_fd, &now) == 0) {
            run_mode = now;
            run_mode_known = true;
        }
        set_mode(held_mode); // the shell's mode, for the shell
    }
    bool stopped = stop_here();
    if (child > 0)
        kill(child, SIGCONT);
    go_on(stopped);
}

extern "C" void on_stop(int) {
    int saved_errno = errno;
    stop_run();
    errno = saved_errno;
}

// A child that stops by itself stops the run with it (util-linux's more does
// at Ctrl-Z, unless it is waiting for a key, and either pager at a read of
// the terminal in the background): alone, it would hold the run up, and the
// shell would not know. Where the run cannot stop, it goes on.
extern "C" void on_child(int) {
    int saved_errno = errno;
    pid_t child = held_child;
    siginfo_t info;
    info.si_pid = 0;
    if (child > 0 && waitid(P_PID, child, &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child) {
        if (run_stops)
            stop_run();
        else
            kill(child, SIGCONT);
    }
    errno = saved_errno;
}

// The end of a stop that stop_here() did not make: SIGSTOP from elsewhere,
// or a read or a mode set of the terminal in the background, which stops the
// whole process group.
extern "C" void on_continue(int) {
    if (stopping) {
        continued = 1;
        return;
    }
    int saved_errno = errno;
    go_on(true);
    errno = saved_errno;
}

// The prompt is out before the wait, or the failure is told: said after the
// key, it would come too late for a user who sees no prompt.
void show(const char *prompt, const std::function<void(int why)> &failed) {
    errno = 0;
    if (std::fputs(prompt, stdout) == EOF || std::fflush(stdout) != 0)
        failed(errno != 0 ? errno : EIO);
}

void handler_for(int sig, const struct sigaction &was) {
    if (sig == SIGCHLD)
        set_handler(sig, on_child);
    else if (sig == SIGCONT)
        set_handler(sig, on_continue);  // it continues the run, ignored or not
    else if (was.sa_handler != SIG_IGN) // nohup's SIGHUP, a background job's Ctrl-C
        set_handler(sig, sig == SIGTSTP ? on_stop : on_ending);
}

// Holds the terminal, with the key mode of a pause when `keys`.
bool hold(int fd, bool keys, const char *again) {
    termios mode;
    if (tcgetattr(fd, &mode) != 0)
        return false;
    sigset_t all = guarded_signals(), was;
    sigprocmask(SIG_BLOCK, &all, &was);
    held_fd = fd;
    held_mode = mode;
    held_again = again;
    again_due = 0;
    held_child = -1;
    keys_held = keys;
    run_mode_known = keys;
    if (keys) {
        // One key, unechoed and without Enter; Ctrl-C still raises SIGINT.
        run_mode = mode;
        run_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        run_mode.c_cc[VMIN] = 1;
        run_mode.c_cc[VTIME] = 0;
    }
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

} // namespace

sigset_t guarded_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : guarded)
        sigaddset(&set, sig);
    return set;
}

bool hold_terminal(int fd) {
    return hold(fd, false, nullptr);
}

void hold_child(pid_t child) {
    held_child = child;
}

void release_terminal() {
    sigset_t all = guarded_signals(), was;
    sigprocmask(SIG_BLOCK, &all, &was);
    held_child = -1;
    keys_held = false;
    run_mode_known = false;
    held_again = nullptr;
    set_mode(held_mode);
    for (std::size_t i = 0; i < guarded_count; ++i)
        sigaction(guarded[i], &before[i], nullptr);
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

void pause(const std::function<void(int why)> &failed) {
    const char *prompt = "Press any key to continue . . .";
    // A prompt shown again after `fg` is for the user at the terminal, not a log.
    if (isatty(STDIN_FILENO) == 1 &&
        hold(STDIN_FILENO, true, isatty(STDOUT_FILENO) == 1 ? prompt : nullptr)) {
        show(prompt, failed);
        again_due = 1;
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
