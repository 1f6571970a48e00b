// The rules of the interpreter call that hold on every platform.
#include "interpreter.h"
#include "platform.h"
#include "utf8.h"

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
    std::string whole = options.closing_newline ? std::string(line) + "\n" : std::string(line);
    // The characters are counted as the form's pieces count them, a valid
    // UTF-8 character one and each byte that is part of none one (Windows
    // refuses such a line anyway, and the count is of code points), so that
    // one order runs alike everywhere, whatever its script.
    if (text::characters(whole) > static_cast<std::size_t>(max_line))
        return {false, "longer than " + std::to_string(max_line) + " characters"};
    return run_line(whole.c_str(), options.own_operators);
}

} // namespace interpreter
