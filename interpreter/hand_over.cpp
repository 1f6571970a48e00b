// The rules of the interpreter call that hold on every platform.
#include "interpreter.h"
#include "platform.h"
#include "utf8.h"

#include <string>

namespace interpreter {

Result hand_over(const std::string &line, const LineOptions &options) {
    // A DOS command line could not hold a line break. The built-in
    // interpreter would end the line at the first one, dropping the rest of
    // the value, and cmd.exe would hand the value on whole: neither is what
    // was asked, so the line is not run. The closing newline is the caller's
    // alone, so one that ends a value is the value's.
    if (line.find_first_of("\r\n") != std::string::npos)
        return {false, "holds a line break"};
    std::string whole = options.closing_newline ? line + "\n" : line;
    // The characters are counted as the form's pieces count them, a valid
    // UTF-8 character one and each byte that is part of none one (Windows
    // refuses such a line anyway, and the count is of code points), so that
    // one order runs alike everywhere, whatever its script.
    if (text::characters(whole) > static_cast<std::size_t>(max_line))
        return {false, "longer than " + std::to_string(max_line) + " characters"};
    return start(whole, options);
}

} // namespace interpreter
