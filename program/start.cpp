#include "diag.h"
#include "program.h"
#include "system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    // Wine starts a program in the Windows folder when it cannot open the
    // folder it was started in (a name beyond the code page of a locale that
    // is not UTF-8). An order is its user's folder's: nothing is done there.
    std::string folder;
    if (in_system_folder(folder)) {
        diag::warn(folder + ": the Windows folder, where Wine starts a program whose folder it "
                            "cannot open; nothing is done here: run Wine with a UTF-8 locale, "
                            "such as LANG=C.UTF-8");
        return false;
    }
    return true;
}

Asked asked(int argc, char **argv) {
    if (argc < 2)
        return Asked::run;
    if (std::strcmp(argv[1], "--help") == 0)
        return Asked::help;
    if (std::strcmp(argv[1], "--version") == 0)
        return Asked::version;
    return Asked::run;
}

bool answered(int argc, char **argv, const std::vector<std::string> &usage) {
    switch (asked(argc, argv)) {
    case Asked::help:
        for (const std::string &line : usage)
            print(line);
        return true;
    case Asked::version:
        print(version_line());
        return true;
    case Asked::run:
        break;
    }
    return false;
}

std::string version_line() {
    return std::string(diag::getprogname()) + " (formchain) " FORMCHAIN_VERSION;
}

} // namespace program
