// Console output, the same on every platform but for what system.h names.
#include "program.h"
#include "system.h"

#include <cstdio>

namespace program {

void print_line(std::FILE *stream, const std::string &text) {
    if (!write_console_line(stream, text))
        std::fprintf(stream, "%s\n", text.c_str());
}

void print(const std::string &text) {
    print_line(stdout, text);
}

} // namespace program
