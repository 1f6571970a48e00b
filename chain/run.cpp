#include "chain.h"
#include "diag.h"
#include "interpreter.h"

#include <cstdio>
#include <string>

namespace chain {

void run(const std::string &line) {
    interpreter::Outcome outcome = interpreter::run(line.c_str());
    if (outcome.started)
        return;
    // Up to its closing newline, or to a line break that kept it from running.
    std::string shown = line.substr(0, line.find_first_of("\r\n"));
    // The line holds the user's values, in any script: print_line shows them
    // as written on a Windows console too.
    std::fflush(stdout);
    interpreter::print_line(stderr, std::string(diag::getprogname()) + ": not run: " + outcome.why +
                                        ": " + shown);
}

} // namespace chain
