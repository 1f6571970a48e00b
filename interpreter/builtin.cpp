// Placeholder until the built-in interpreter lands.
#include "posix.h"

namespace interpreter {

Outcome run_builtin(const std::string &) { return {false, "no built-in interpreter yet"}; }

} // namespace interpreter
