// What every test process shares on POSIX systems, once forked.
#pragma once

#include "process.h"

namespace testsupport {

// In the forked child: enter the command's directory and environment, arm its
// timeout, and become the program. Never returns.
[[noreturn]] void exec_command(const Command &command);

// The exit status or the signal that `status`, from waitpid, tells of.
Result outcome_of(int status);

} // namespace testsupport
