// The built-in DOS-compatible interpreter, for POSIX systems: it runs one
// command line in process, as COMMAND.COM ran it, with `pause`, `del` and
// `dir` of its own and any other first word an outside program. No character
// of the line is an operator and no shell is involved.
#pragma once

#include <string>

namespace dos {

struct Result {
    bool started = true;  // false: the program the line names could not be started
    std::string why;      // when it was not: the reason, for the caller's diagnostic
    int stdout_error = 0; // what the interpreter itself wrote to standard output
                          // and could not: the error number, for the caller to say
};

// Runs `line` up to its first line break and waits for what it started.
// `tell`, unless null, is told at once, with the error number, of standard
// output that cannot be written while the user is waited for (a pause's
// prompt): said after the key, it would come too late.
Result run(const std::string &line, void (*tell)(int why));

} // namespace dos
