// Internal to the POSIX side of the interpreter call.
#pragma once

#include "interpreter.h"

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace interpreter {

// What a program is started with besides its arguments; by default what the
// runner has itself.
struct Handover {
    int input = -1;                 // its standard input, unless -1
    bool errors_to_output = false;  // its standard error: our standard output
    char *const *env = nullptr;     // its environment, unless null
    const sigset_t *mask = nullptr; // its blocked signals, unless null
};

// Starts `program` with `args` as its argv and what `how` gives it.
// `search`: a name without a slash is looked for through PATH (see
// find_program); otherwise the path is used as given. Either way the file is
// checked to be a program before it is started. Returns 0, or the error
// number that says why it did not start.
int spawn(const std::string &program, const std::vector<std::string> &args, bool search,
          const Handover &how, pid_t &pid);

// The program a command name stands for, as COMMAND.COM looked for it: a
// name holding a slash as it is, otherwise the first regular file with an
// execute bit in the folders of PATH, in order. An empty entry of PATH names
// the current folder, as it does for execvp and the shells; no other entry
// does. PATH unset: the system's default search path. Returns "" when there
// is no such program.
std::string find_program(const std::string &name);

// 0 when `path` names a regular file with an execute bit, else the error
// number that execve would have given for it.
int check_program(const std::string &path);

// Waits until the process has ended and gives its wait status. The runners
// never look at what a command ended with; only the pager's own start does.
int wait_for(pid_t pid);

// Our own DOS-compatible interpreter, used when COMSPEC names none.
Outcome run_builtin(const std::string &line);

} // namespace interpreter
