// Running a program on a pseudo-terminal of the test's own, to type at it
// and read what it shows, as a user at a terminal would.
#pragma once

#include "process.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <termios.h>
#include <vector>

namespace testsupport {

// The usual screen's 80 columns, or more where the listing's header line for
// `folder` would not fit in them: a pager folds a longer line, where the
// folder of a test's own (under a TMPDIR of any length) is no part of what
// is tested.
int columns_for_listing_of(const std::string &folder);

class Terminal {
  public:
    // Starts the program with the terminal as its standard streams and its
    // controlling terminal; `command.input` is not used. `output`, unless -1,
    // is its standard output instead. `adjust`, unless null, changes the
    // terminal's mode before the start, as `stty` would; the mode it gives
    // is initial_mode().
    explicit Terminal(const Command &command, int output = -1, void (*adjust)(termios &) = nullptr);
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // Reads what the program shows until `text` has appeared after what the
    // last wait found; false when it has not within the time given.
    bool wait_for(const std::string &text, int timeout_ms = 10000);
    void type(const std::string &keys);
    // Waits for the program to end and reads what it showed last.
    Result finish(int timeout_ms = 10000);

    // Reads what the program shows until `done` holds; false when it has not
    // within the time given. For what a program does without showing it.
    bool wait_until(const std::function<bool()> &done, int timeout_ms = 10000);

    const std::string &shown() const { return shown_; }
    // What the terminal has shown since the last call, or since the start.
    std::string shown_since();
    // Whatever was typed and is still waiting to be read.
    std::string unread();
    termios mode() const; // the terminal's mode as it is now
    const termios &initial_mode() const { return initial_; }
    int pid() const { return pid_; }
    // The process group the terminal now hands its keys and signals to.
    int foreground() const;

  private:
    bool read_some(int timeout_ms);

    int master_ = -1, slave_ = -1;
    int pid_ = -1;
    termios initial_{};
    std::string shown_;
    std::string::size_type seen_ = 0;  // where the next wait starts looking
    std::string::size_type taken_ = 0; // where shown_since() starts
};

// Two terminal modes alike in everything a program may change: every flag,
// every control character and both speeds.
bool same_mode(const termios &a, const termios &b);

// A process as the system's process table shows it (Linux's /proc).
struct Process {
    int pid = 0, parent = 0, group = 0;
    char state = '?'; // R, S, T (stopped), Z...
    std::string name;
};

// Every process of the session `leader` leads, but the leader.
std::vector<Process> session_members(int leader);

// Every process that `pid` started, and that they started, in any session.
std::vector<Process> descendants(int pid);

// The process's state as the process table shows it: S asleep, T stopped;
// '?' once it has gone.
char state_of(int pid);

// The file the process waits in a read(2) of, or with `writing` in a
// write(2) to; empty when it waits in neither.
std::string waits_on(int pid, bool writing = false);

// Whether the process waits in a read(2) of a terminal, as a program waits
// for a key.
bool reads_a_terminal(int pid);

// Whether the process waits in poll(2) or ppoll(2), as a pause on a terminal
// left non-blocking waits for a key.
bool polls(int pid);

// The interactive shells a user runs the programs from.
enum class ShellName { bash, dash, zsh };
const char *name_of(ShellName shell);
const char *program_of(ShellName shell);
// The command line that starts it as Shell does, for a shell run in another.
std::string command_of(ShellName shell);

// An interactive shell with job control on a terminal of its own, started in
// `cwd` with `path` as its PATH and no start-up files, at which the test
// types as a user would. Its prompt is `Shell::prompt`.
class Shell : public Terminal {
  public:
    static const std::string prompt;
    Shell(const std::string &cwd, const std::string &path, ShellName which = ShellName::bash);
    ~Shell();
    // Types `line` and Enter.
    void line(const std::string &text) { type(text + "\r"); }
    // The processes on the terminal but the shell: what a run has left.
    std::vector<Process> others() const { return session_members(pid()); }
    // Whether every process on the terminal outside its foreground process
    // group is stopped: the run, once the shell (or one started there) has
    // the terminal back.
    bool run_stopped() const;
    // Ctrl-Z as a user's would come, once a process of the run waits for a
    // key, then the shell's word that the run stopped and its prompt, and
    // every process of the run stopped.
    testing::AssertionResult ctrl_z_at_a_key();
    // The shell's word that a job stopped: bash's and dash's "Stopped", zsh's
    // "suspended".
    const std::string &stopped() const { return stopped_; }

  private:
    std::string stopped_;
};

} // namespace testsupport
