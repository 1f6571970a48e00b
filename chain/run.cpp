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

void run_line(const std::string &line, interpreter::LineOptions options) {
    // What the runner printed is out before the line runs, and what the
    // interpreter printed after it: a write that failed is said at once.
    diag::check_stdout();
    interpreter::on_stdout_failure(diag::check_stdout);
    interpreter::Outcome outcome = interpreter::run(line.c_str(), options);
    diag::check_stdout(outcome.stdout_error);
    if (outcome.started)
        return;
    // Up to a line break that kept it from running.
    std::string shown = line.substr(0, line.find_first_of("\r\n"));
    // The line holds the user's values, in any script: print_line shows them
    // as written on a Windows console too.
    program::print_line(stderr, std::string(diag::getprogname()) + ": not run: " + outcome.why +
                                    ": " + for_stream(stderr, shown));
}

} // namespace

void echo(const std::string &line) {
    program::print_line(stdout, for_stream(stdout, line));
}

void run(const std::string &line, Ending ending) {
    interpreter::LineOptions options;
    options.closing_newline = ending == newline;
    run_line(line, options);
}

void run_listing() {
    interpreter::LineOptions options;
    options.own_operators = true;
    run_line("dir *.txt | more", options);
}

} // namespace chain
