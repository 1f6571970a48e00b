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

// Whether the line was handed over. What the command itself did is never
// reported.
struct Result {
    bool started = true; // false: nothing ran at all
    std::string why;     // when nothing ran: the reason, for the caller's diagnostic
};

// What the caller says of a line besides its text.
struct LineOptions {
    bool closing_newline = false; // it ends in a newline of the caller's own,
                                  // which the interpreter is handed too
    bool own_operators = false;   // the caller's own line, holding no value:
                                  // an operator in it is meant
    // The caller's check of standard output: flushes it and says, once, that
    // it could not be written, with the error number `known` when one is
    // (0: the flush's own). The built-in interpreter calls it with what it
    // wrote itself: at once for a pause's prompt, which said after the key
    // would come too late for a user left at a prompt never shown, and at
    // the line's end; it needs one. cmd.exe shows its prompts itself and
    // tells nobody.
    void (*check_stdout)(int known) = nullptr;
};

// Hands `line` to the command interpreter and waits for it; standard output
// is the caller's to flush first. A line that holds a line break, or that
// is longer than max_line, is not handed over.
Result hand_over(const std::string &line, const LineOptions &options);

} // namespace interpreter
