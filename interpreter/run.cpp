// The rules of the interpreter call that hold on every platform.
#include "interpreter.h"
#include "platform.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace interpreter {

Outcome run(const char *line, LineOptions options) {
    std::fflush(stdout);
    // A DOS command line could not hold a line break. The built-in
    // interpreter would end the line at the first one, dropping the rest of
    // the value, and cmd.exe would hand the value on whole: neither is what
    // was asked, so the line is not run. The closing newline is the caller's
    // alone, so one that ends a value is the value's.
    if (std::strpbrk(line, "\r\n") != nullptr)
        return {false, "holds a line break"};
    if (!options.closing_newline)
        return run_line(line, options.own_operators);
    return run_line((std::string(line) + "\n").c_str(), options.own_operators);
}

} // namespace interpreter
