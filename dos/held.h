// What the terminal's guard, its job control and the pause share while the
// terminal is held. Set and cleared only while the guarded signals are
// blocked, but for the flags and the child, which the handlers read.
#pragma once

#include <atomic>
#include <csignal>
#include <sys/types.h>
#include <termios.h>

namespace dos::held {

extern int fd;
extern termios mode_before; // the terminal's mode before, for whoever has it next
// The run's own mode in the foreground: the pause's key mode, or the mode
// the pager had when the run last stopped in the foreground.
extern termios run_mode;
extern bool run_mode_known;
extern bool keys;         // run_mode is the pause's, and set even where it is the mode before
extern const char *again; // the prompt shown again after a stop, unless null
extern volatile sig_atomic_t again_due; // the prompt has been shown once
extern std::atomic<pid_t> child;
extern bool run_stops; // SIGTSTP was not ignored

// Holds the terminal on `fd`; `mode_for_run`, unless null, gives the run's
// own mode from the mode the terminal has, and it is set at once.
bool hold(int fd, termios (*mode_for_run)(const termios &before), const char *again);

// A handler that runs with the guarded signals blocked: one at a time.
void set_handler(int sig, void (*handler)(int));
void set_handler(int sig, void (*action)(int, siginfo_t *, void *));

// Whether two modes are one: every flag and control character.
bool same_mode(const termios &a, const termios &b);

// Job control's side: whether the run has the terminal's foreground, the
// mode set only then, and the handlers of the stop, its end and a child's stop.
bool in_foreground();
void set_mode(const termios &mode);
extern "C" void on_stop(int);
extern "C" void on_child(int);
extern "C" void on_continue(int, siginfo_t *, void *);

} // namespace dos::held
