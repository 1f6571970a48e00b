// Internal to the POSIX side of the interpreter call.
#pragma once

#include "interpreter.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace interpreter {

// Starts `program` with `args` as its argv and the environment passed on.
// `search`: a name without a slash is looked for through PATH as execvp does
// (no shell is ever tried for a file that is not a program); otherwise the
// path is used as given. `input`, unless -1, becomes its standard input.
// Returns 0, or the error number that says why it did not start.
int spawn(const std::string &program, const std::vector<std::string> &args, bool search, int input,
          pid_t &pid);

// Waits until the process has ended; what it ended with is not asked for.
void wait_for(pid_t pid);

// Our own DOS-compatible interpreter, used when COMSPEC names none.
Outcome run_builtin(const std::string &line);

} // namespace interpreter
