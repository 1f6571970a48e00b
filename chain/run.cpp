#include "chain.h"
#include "diag.h"
#include "interpreter.h"
#include "program.h"
#include "shown.h"

#include <cstdio>
#include <string>

namespace chain {

namespace {

// What `stream` is given of a value: the user at a terminal reads what runs.
std::string for_stream(std::FILE *stream, const std::string &text) {
    return program::is_terminal(stream) ? text::shown(text) : text;
}

void run_with(const std::string &line, interpreter::LineOptions options) {
    // What the runner printed is out before the line runs, and what the
    // built-in interpreter prints is checked by the same call: a write that
    // failed is said at once.
    diag::check_stdout();
    options.check_stdout = diag::check_stdout;
    interpreter::Result handed = interpreter::hand_over(line, options);
    if (handed.started)
        return;
    // Up to a line break that kept it from running.
    std::string shown = line.substr(0, line.find_first_of("\r\n"));
    diag::warn("not run: " + handed.why + ": " + for_stream(stderr, shown));
}

} // namespace

void echo(const std::string &line) {
    program::print(for_stream(stdout, line));
}

void run(const std::string &line, Ending ending) {
    interpreter::LineOptions options;
    options.closing_newline = ending == newline;
    run_with(line, options);
}

void run_listing() {
    interpreter::LineOptions options;
    options.own_operators = true;
    run_with("dir *.txt | more", options);
}

} // namespace chain
