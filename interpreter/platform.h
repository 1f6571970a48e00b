// What each platform's file of the interpreter call provides to the parts
// that are the same everywhere; not for use outside the interpreter.
#pragma once

#include "interpreter.h"

#include <string>

namespace interpreter {

// Starts the platform's interpreter on `line`, closed as the caller asked,
// once the rules that hold everywhere are met (hand_over.cpp), and waits for it;
// the platform's own limits are checked here.
Result start(const std::string &line, const LineOptions &options);

} // namespace interpreter
