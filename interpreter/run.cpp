// The rules of the interpreter call that hold on every platform.
#include "interpreter.h"
#include "platform.h"

#include <cstdio>
#include <cstring>

namespace interpreter {

Outcome run(const char *line) {
    std::fflush(stdout);
    // A DOS command line could not hold a line break. The built-in
    // interpreter would end the line at the first one, dropping the rest of
    // the value, and cmd.exe would hand the value on whole: neither is what
    // was asked, so the line is not run. The closing newline is no value's.
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        --length;
    if (std::strcspn(line, "\r\n") < length)
        return {false, "holds a line break"};
    return run_line(line);
}

} // namespace interpreter
