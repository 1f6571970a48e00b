// How the built-in interpreter reads a command line: where the line ends, its
// first word, and the words of an outside program's argument text, split the
// way a DOS or Windows C runtime splits a command tail. Pure functions, no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct Command {
    std::string name; // the first word as written; empty for a blank line
    std::string tail; // everything after it, up to the end of the line
};

// The line ends at its first newline or carriage return, as on DOS: nothing
// after it is part of the command.
Command parse_line(std::string_view line);

// Spaces and tabs separate words; double quotes group and are removed;
// backslashes are literal unless they precede a quote, where 2n of them give
// n and the quote toggles, and 2n+1 give n and a literal quote.
std::vector<std::string> split_tail(std::string_view tail);

} // namespace dos
