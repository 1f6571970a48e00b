// What each platform's file of the interpreter call provides to the parts
// that are the same everywhere; not for use outside the interpreter.
#pragma once

#include "interpreter.h"

#include <cstdio>
#include <string>

namespace interpreter {

// The interpreter call once the rules that hold everywhere are met (run.cpp):
// the platform's own limits, and the interpreter that runs the line.
Outcome run_line(const char *line);

// Why a line longer than max_line is not run, by the platform's count.
inline std::string too_long() {
    return "longer than " + std::to_string(max_line) + " characters";
}

bool is_terminal_stdout();

// Writes `text` and a newline to `stream` when it is a console that must be
// handed the text in a form of its own, and says whether it did; otherwise
// the bytes go out as they are.
bool write_console_line(std::FILE *stream, const std::string &text);

} // namespace interpreter
