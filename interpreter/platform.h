// What each platform's file of the interpreter call provides to the parts
// that are the same everywhere; not for use outside the interpreter.
#pragma once

#include "interpreter.h"

#include <cstdio>
#include <string>

namespace interpreter {

// The interpreter call once the rules that hold everywhere are met (run.cpp):
// the platform's own limits, and the interpreter that runs the line.
// `own_operators`: the caller's own line, whose operators are meant.
Outcome run_line(const char *line, bool own_operators);

} // namespace interpreter
