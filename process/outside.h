// Starting an outside program: the search of PATH, the start and the wait.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace process {

// What a program is started with besides its arguments; by default what the
// runner has itself.
struct Handover {
    int input = -1;                 // its standard input, unless -1
    bool errors_to_output = false;  // its standard error: our standard output
    char *const *env = nullptr;     // its environment, unless null
    const sigset_t *mask = nullptr; // its blocked signals, unless null
};

// The program a command name stands for, as COMMAND.COM looked for it: a
// name holding a slash as it is, otherwise the first regular file with an
// execute bit in the folders of PATH, in order. An empty entry of PATH names
// the current folder, as it does for execvp and the shells; no other entry
// does. PATH unset: the system's default search path. Returns "" when there
// is no such program (for a name holding a slash: when check_program refuses
// it).
std::string find_program(const std::string &name);

// 0 when `path` names a regular file with an execute bit, else the error
// number that execve would have given for it.
int check_program(const std::string &path);

// Starts the program at `path`, which find_program or check_program has found
// to be one, with `args` as its argv and what `how` gives it. Returns 0, or
// the error number that says why it did not start.
int start_program(const std::string &path, const std::vector<std::string> &args,
                  const Handover &how, pid_t &pid);

// Waits until the process has ended and gives its wait status. The runners
// never look at what a command ended with; only the pager's own start does.
int wait_for(pid_t pid);

} // namespace process
