/*
 * Keeps the program's name and prints it before each warning.
 */
#include "diag.h"

#include <cstdarg>
#include <cstdio>

namespace diag {

namespace {
// Only the pointer is kept, so the text given must outlive every later use.
const char *progname = "";
}

void setprogname(const char *name) {
    progname = name;
}

const char *getprogname() {
    return progname;
}

void warnx(const char *format, ...) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ", progname);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

} // namespace diag
