// The command interpreter call shared by the runners: hand one command line
// to the interpreter and wait until it has finished. The interface carries no
// platform types; each platform has its own implementation file.
#pragma once

#include <string>

namespace interpreter {

// The longest command line the interpreter accepts, in characters as the
// form's pieces count them (one valid UTF-8 character, or else one byte), a
// closing newline counted.
constexpr int max_line = 123;

struct Outcome {
    bool started = true;  // false: nothing ran at all
    std::string why;      // when nothing ran: the reason, for the caller's diagnostic
    int stdout_error = 0; // what the interpreter itself wrote to standard output
                          // and could not: the error number, for the caller to say
};

// What the caller says of a line besides its text.
struct LineOptions {
    bool closing_newline = false; // it ends in a newline of the caller's own,
                                  // which the interpreter is handed too
    bool own_operators = false;   // the caller's own line, holding no value:
                                  // an operator in it is meant
};

// Flushes standard output, runs `line` and waits for it. What the command
// itself did is never reported. A line that holds a line break, or that is
// longer than max_line, is not run.
Outcome run(const char *line, LineOptions options = {});

// Who is told at once, with its error number, that standard output could
// not be written while the interpreter waits for the user (a pause whose
// prompt cannot be shown): the runner, to say it before the user is left at
// a prompt never shown. The Outcome carries it as well.
void on_stdout_failure(void (*tell)(int why));

} // namespace interpreter
