// The terminal's handling in the built-in interpreter: the pause's key mode,
// and the guard that keeps a run whole when the user interrupts it. The
// handlers call only what is safe in a signal handler.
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

const int guarded[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCHLD};
constexpr std::size_t guarded_count = sizeof guarded / sizeof guarded[0];
struct sigaction before[guarded_count];

// What the handlers work with; the child is set and cleared only while the
// guarded signals are blocked.
int held_fd = -1;
termios held_mode;
const char *held_again = nullptr;
// Read in the handlers: an atomic that needs no lock is safe there.
std::atomic<pid_t> held_child{-1};
static_assert(std::atomic<pid_t>::is_always_lock_free);
bool run_stops = false; // SIGTSTP was not ignored

extern "C" void on_stop(int);

void set_mode(const termios &mode) {
    while (tcsetattr(held_fd, TCSANOW, &mode) == -1 && errno == EINTR) {
    }
}

void set_handler(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_mask = guarded_signals(); // one handler at a time
    sigaction(sig, &action, nullptr);
}

// The child is told to end, and given a moment to tidy up after itself
// before it is killed. SIGTERM stands for the keys: util-linux's more takes
// them only once a key has come, and it would wait at its prompt for that.
void end_child(int sig) {
    pid_t child = held_child;
    if (child <= 0)
        return;
    kill(child, sig == SIGINT || sig == SIGQUIT ? SIGTERM : sig);
    kill(child, SIGCONT); // a stopped child could not act on it
    for (int tick = 0; tick < 200; ++tick) {
        if (waitpid(child, nullptr, WNOHANG) != 0)
            return; // ended, or no child of ours any longer
        timespec pause_between = {0, 10 * 1000 * 1000};
        nanosleep(&pause_between, nullptr);
    }
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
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
    // The mode in use now (the key mode, or the pager's), for `fg`: the shell
    // does not give a job back the mode it stopped with.
    termios at_stop;
    bool known = tcgetattr(held_fd, &at_stop) == 0;
    set_mode(held_mode);

    set_handler(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr); // stopped here until `fg`
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    set_handler(SIGTSTP, on_stop);

    if (child > 0)
        kill(child, SIGCONT);
    // A pager that gave the terminal its mode back as it stopped sets its
    // own again as it goes on, and must not have it undone here.
    if (known && !same_mode(at_stop, held_mode))
        set_mode(at_stop);
    if (held_again != nullptr) {
        ssize_t shown = write(STDOUT_FILENO, held_again, std::strlen(held_again));
        (void)shown; // nothing to be done about a prompt that cannot be shown
    }
}

extern "C" void on_stop(int) {
    int saved_errno = errno;
    stop_run();
    errno = saved_errno;
}

// A child that stops by itself stops the run with it (util-linux's more does
// at Ctrl-Z, unless it is waiting for a key): alone, it would hold the run
// up, and the shell would not know. Where the run cannot stop, it goes on.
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

// The prompt is out before the wait, or the failure is told: said after the
// key, it would come too late for a user who sees no prompt.
void show(const char *prompt, const std::function<void(int why)> &failed) {
    errno = 0;
    if (std::fputs(prompt, stdout) == EOF || std::fflush(stdout) != 0)
        failed(errno != 0 ? errno : EIO);
}

} // namespace

sigset_t guarded_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : guarded)
        sigaddset(&set, sig);
    return set;
}

bool hold_terminal(int fd, const char *again) {
    if (tcgetattr(fd, &held_mode) != 0)
        return false;
    held_fd = fd;
    held_again = again;
    held_child = -1;
    for (std::size_t i = 0; i < guarded_count; ++i) {
        int sig = guarded[i];
        sigaction(sig, nullptr, &before[i]);
        if (sig == SIGCHLD)
            set_handler(sig, on_child);
        else if (before[i].sa_handler != SIG_IGN) // nohup's SIGHUP, a background job's Ctrl-C
            set_handler(sig, sig == SIGTSTP ? on_stop : on_ending);
        if (sig == SIGTSTP)
            run_stops = before[i].sa_handler != SIG_IGN;
    }
    return true;
}

void hold_child(pid_t child) {
    held_child = child;
}

void release_terminal() {
    sigset_t all = guarded_signals(), was;
    sigprocmask(SIG_BLOCK, &all, &was);
    held_child = -1;
    set_mode(held_mode);
    for (std::size_t i = 0; i < guarded_count; ++i)
        sigaction(guarded[i], &before[i], nullptr);
    sigprocmask(SIG_SETMASK, &was, nullptr);
}

void pause(const std::function<void(int why)> &failed) {
    const char *prompt = "Press any key to continue . . .";
    // A prompt shown again after `fg` is for the user at the terminal, not a log.
    if (isatty(STDIN_FILENO) == 1 &&
        hold_terminal(STDIN_FILENO, isatty(STDOUT_FILENO) == 1 ? prompt : nullptr)) {
        // One key, unechoed and without Enter; Ctrl-C still raises SIGINT.
        termios key_mode = held_mode;
        key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        key_mode.c_cc[VMIN] = 1;
        key_mode.c_cc[VTIME] = 0;
        set_mode(key_mode);
        show(prompt, failed);
        read_key(STDIN_FILENO);
        release_terminal();
    } else {
        // A file or pipe gives one byte; at its end there is nothing to wait for.
        show(prompt, failed);
        unsigned char byte;
        while (read(STDIN_FILENO, &byte, 1) == -1 && errno == EINTR) {
        }
    }
    std::fputs("\n", stdout);
}

} // namespace dos
