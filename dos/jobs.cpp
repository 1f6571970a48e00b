// Job control while the terminal is held: Ctrl-Z stops the whole run, the
// pager too, and `fg` takes it up where it was. The handlers call only what
// is safe in a signal handler.
//
// The terminal belongs to the process group in its foreground: the run sets
// a mode and shows a prompt only while it is that group. In the background a
// read of the terminal stops it (SIGTTIN), and its SIGCONT at `fg` gives the
// pause its mode and prompt back.
#include "held.h"
#include "terminal.h"

#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace dos::held {

bool same_mode(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

namespace {

volatile sig_atomic_t stopping = 0;  // stop_here() waits for SIGCONT
volatile sig_atomic_t continued = 0; // and it came

// Whether the run lost the terminal while it was stopped, or since it set
// its mode: someone else changed the mode, or the SIGCONT came from a
// process of the session outside the run's group, a job-control shell's `fg`
// or `bg` after it had taken the terminal. A SIGCONT from elsewhere that
// finds the mode as the run left it followed no stop the user saw.
bool lost_meanwhile(const siginfo_t &info) {
    termios now;
    if (run_mode_known && tcgetattr(fd, &now) == 0 && !same_mode(now, run_mode))
        return true;
    if (info.si_code > 0) // the kernel's, for a stopped group orphaned
        return true;
    return info.si_pid > 0 && getsid(info.si_pid) == getsid(0) && getpgid(info.si_pid) != getpgrp();
}

// The run goes on in the foreground: the terminal gets the run's mode (the
// shell does not give a job back the mode it stopped with), and after a
// stop the prompt is shown again. In the background it is left alone.
void go_on(bool after_stop) {
    if (!in_foreground())
        return;
    // A pager that gave the terminal its mode back as it stopped sets its
    // own again as it goes on, and must not have it undone here.
    if (run_mode_known && (keys || !same_mode(run_mode, mode_before)))
        set_mode(run_mode);
    if (after_stop && again != nullptr && again_due) {
        ssize_t shown = write(STDOUT_FILENO, again, std::strlen(again));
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
    pid_t stopped_child = child;
    if (stopped_child > 0) {
        // Stopped for certain before the shell takes the terminal back: a
        // pager left running would go on taking the keys typed at the shell.
        kill(stopped_child, SIGSTOP);
        siginfo_t info;
        while (waitid(P_PID, stopped_child, &info, WSTOPPED | WEXITED | WNOWAIT) == -1 &&
               errno == EINTR) {
        }
    }
    if (in_foreground()) {
        termios now;
        if (!keys && tcgetattr(fd, &now) == 0) {
            run_mode = now;
            run_mode_known = true;
        }
        set_mode(mode_before); // the shell's mode, for the shell
    }
    bool stopped = stop_here();
    if (stopped_child > 0)
        kill(stopped_child, SIGCONT);
    go_on(stopped);
}

} // namespace

// A terminal that is not the run's controlling terminal has no foreground
// of the run's: no read or mode set of it stops the run, and its mode is the
// run's to set.
bool in_foreground() {
    pid_t front = tcgetpgrp(fd);
    return front == getpgrp() || (front == -1 && errno == ENOTTY);
}

// Only the foreground sets the terminal's mode: in the background the mode
// is another's, and setting it would stop the run (SIGTTOU).
void set_mode(const termios &mode) {
    if (!in_foreground())
        return;
    while (tcsetattr(fd, TCSANOW, &mode) == -1 && errno == EINTR) {
    }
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
    pid_t stopped_child = child;
    siginfo_t info;
    info.si_pid = 0;
    if (stopped_child > 0 &&
        waitid(P_PID, stopped_child, &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == stopped_child) {
        if (run_stops)
            stop_run();
        else
            kill(stopped_child, SIGCONT);
    }
    errno = saved_errno;
}

// The end of a stop that stop_here() did not make: SIGSTOP from elsewhere,
// or a read or a mode set of the terminal in the background, which stops the
// whole process group.
extern "C" void on_continue(int, siginfo_t *info, void *) {
    if (stopping) {
        continued = 1;
        return;
    }
    int saved_errno = errno;
    go_on(lost_meanwhile(*info));
    errno = saved_errno;
}

} // namespace dos::held

namespace dos {

bool terminal_lost(int fd) {
    pid_t front = tcgetpgrp(fd);
    if (front == -1)
        return errno == EIO; // hung up; a file, or another's terminal, is not lost
    if (front == getpgrp())
        return false;
    // The kernel's rule for an orphaned group, as far as the run can see it:
    // a parent in the session but outside the group is a shell that can
    // still bring it back. A parent inside the group is given the benefit.
    pid_t parent = getppid();
    return getsid(parent) != getsid(0);
}

} // namespace dos
