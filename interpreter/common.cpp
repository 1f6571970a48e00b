// The parts of the interpreter call that are the same on every platform.
#include "interpreter.h"

#include <cstdio>

namespace interpreter {

bool is_terminal_stdout(); // in each platform's file
void setup_console();      // in each platform's file

void setup_stdout() {
    // DOS wrote through to the console and buffered 512 bytes for a file or
    // pipe; run() flushes before every command, so the order is kept either way.
    static char buffer[512];
    if (is_terminal_stdout())
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    else
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

} // namespace interpreter
