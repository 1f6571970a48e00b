// Internal to the POSIX side of the interpreter call.
#pragma once

#include "interpreter.h"

#include <string>
#include <vector>

namespace interpreter {

// Starts `path` (no PATH search) with `args` as its argv, the environment
// passed on, and waits for it. Not started: the reason.
Outcome spawn_and_wait(const std::string &path, const std::vector<std::string> &args);

// Our own DOS-compatible interpreter, used when COMSPEC names none.
Outcome run_builtin(const std::string &line);

} // namespace interpreter
