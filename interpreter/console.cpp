// Console output, the same on every platform but for what platform.h names.
#include "interpreter.h"
#include "platform.h"

#include <cstdio>

namespace interpreter {

void setup_stdout() {
    // DOS wrote through to the console and buffered 512 bytes for a file or
    // pipe; run() flushes before every command, so the order is kept either way.
    static char buffer[512];
    if (is_terminal_stdout())
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    else
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void print_line(std::FILE *stream, const std::string &text) {
    if (!write_console_line(stream, text))
        std::fprintf(stream, "%s\n", text.c_str());
}

} // namespace interpreter
