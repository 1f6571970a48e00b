#include "diag.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <stdlib.h> // _doserrno
#include <windows.h>
#endif

namespace diag {

namespace {
const char *progname = "";
bool write_error_said = false;
} // namespace

void setprogname(const char *name) {
    progname = name;
}

const char *getprogname() {
    return progname;
}

void warnx(const char *format, ...) {
    check_stdout();
    std::fprintf(stderr, "%s: ", progname);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// The reason of a write of standard output that failed. Windows' C runtime
// tells a pipe whose reader has gone as EINVAL, or not at all when the write
// failed inside fprintf; the system's own error, which it keeps as well, says
// what happened.
static int write_reason(int why) {
#ifdef _WIN32
    switch (_doserrno) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    }
#endif
    return why;
}

void check_stdout(int known) {
    errno = 0;
    int why = std::fflush(stdout) != 0 ? errno : 0;
    if (known != 0)
        why = known;
    if (write_error_said || (why == 0 && !std::ferror(stdout)))
        return;
    write_error_said = true;
    if (known == 0)
        why = write_reason(why);
    if (why != 0)
        std::fprintf(stderr, "%s: write error: %s\n", progname, std::strerror(why));
    else
        std::fprintf(stderr, "%s: write error\n", progname);
}

} // namespace diag
