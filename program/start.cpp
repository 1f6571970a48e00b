#include "diag.h"
#include "program.h"
#include "system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace program {

namespace {

void setup_stdout() {
    // DOS wrote through to the console and buffered 512 bytes for a file or
    // pipe; the runners flush before every command, so the order is kept
    // either way.
    static char buffer[512];
    if (is_terminal(stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    else
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

} // namespace

bool start(const char *name) {
    diag::setprogname(name);
    // Before anything is opened, so that no file becomes a standard stream.
    if (int why = open_standard_descriptors()) {
        diag::warnx("/dev/null: %s", std::strerror(why));
        return false;
    }
    ignore_file_size_limit();
    setup_stdout();
    std::atexit([] { diag::check_stdout(); });
    return true;
}

} // namespace program
