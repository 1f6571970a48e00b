// The terminal while the built-in interpreter has it: the pause's key mode,
// and a guard that gives the terminal its mode back and ends or stops the run
// as a whole, however the user interrupts it.
#pragma once

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace dos {

// `pause`: shows its prompt and waits for one key, unechoed and without
// Enter on a terminal; reads one byte of anything else. A prompt that cannot
// be written is told to `failed`, with the error number, before the wait.
// After a stop, whatever made it, the key mode and the prompt come back when
// the run is in the terminal's foreground again; a SIGCONT that followed no
// loss of the terminal shows nothing. A terminal that is standard input but
// not the run's controlling terminal gets the key mode too, and its Ctrl-C
// and Ctrl-\ end the run as they do on the run's own. A terminal that is
// lost (see terminal_lost), or a read of it that fails, ends the run as a
// hangup does.
void pause(const std::function<void(int why)> &failed);

// Whether the run can no longer read the terminal on `fd`: it hung up, or
// the run's process group is in its background with no shell left in the
// session to bring it to the foreground again (orphaned), where a read
// fails rather than stopping the run. False for anything but a terminal.
bool terminal_lost(int fd);

// Ends the run as a hangup does, whether or not SIGHUP was ignored: the held
// child ended with it, the terminal given its mode back.
[[noreturn]] void end_as_hangup();

// Holds the terminal on `fd` until release_terminal(). The mode it has now is
// the mode it gets back, and while it is held:
// - Ctrl-C, Ctrl-\, SIGTERM and SIGHUP end the held child (SIGTERM for the
//   keys, the signal itself otherwise; SIGKILL when the run is in the
//   background) and wait for it, give the terminal its mode back and end the
//   run by the signal, also when it comes while the run is stopped.
// - Ctrl-Z, or the held child stopping by itself, stops the child (for
//   certain) and the run, with the terminal in its mode from before; at `fg`
//   the child goes on, and the terminal gets the mode it had at the stop
//   unless the child put the earlier one back itself.
// The mode is set only while the run is in the terminal's foreground. A
// signal that was ignored when it was held stays ignored. False, and nothing
// held, when `fd` is not a terminal.
bool hold_terminal(int fd);

// The signals the guard takes: block them from before a child is started
// until it is held, so that none comes between.
sigset_t guarded_signals();

// The process that ends and stops with the run while the terminal is held.
// Call it with the guarded signals blocked.
void hold_child(pid_t child);

// Gives the terminal its mode back and the signals what they did before.
void release_terminal();

} // namespace dos
