#include "diag.h"
#include "program.h"
#include "system.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace diag {

namespace {

const char *progname = "";
bool write_error_said = false;

// The one way a line reaches standard error.
void say(const std::string &what) {
    program::print_line(stderr, std::string(progname) + ": " + what);
}

} // namespace

void setprogname(const char *name) {
    progname = name;
}

const char *getprogname() {
    return progname;
}

void warn(const std::string &what) {
    check_stdout();
    say(what);
}

void warnx(const char *format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> text(n > 0 ? static_cast<std::size_t>(n) + 1 : 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    warn(text.data());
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
        why = program::write_reason(why);
    say(why != 0 ? std::string("write error: ") + std::strerror(why) : "write error");
}

} // namespace diag
