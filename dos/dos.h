// The built-in DOS-compatible interpreter, for POSIX systems: it executes one
// command line in process, as COMMAND.COM ran it, with `pause`, `del` and
// `dir` of its own and any other first word an outside program. No character
// of the line is an operator and no shell is involved.
#pragma once

#include <string>

namespace dos {

// Executes `line` up to its first line break and waits for what it started.
// What the interpreter itself writes to standard output is checked with
// `check_stdout`, the caller's: with the error number at once when a pause's
// prompt cannot be shown (said after the key, it would come too late), and
// at the line's end, with the error number of a write that went round the
// stream, or 0. Returns 0, or the error number that kept the program the
// line names from starting.
int execute(const std::string &line, void (*check_stdout)(int known));

} // namespace dos
