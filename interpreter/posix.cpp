// The interpreter call on POSIX systems: the program COMSPEC names when it is
// set, otherwise the built-in interpreter, in process and with no shell.
#include "dos.h"
#include "outside.h"
#include "platform.h"

#include <cstdlib>
#include <cstring>

namespace interpreter {

// The built-in interpreter takes `| more` after dir alone, and a recording
// interpreter only records: neither needs to be told which line is the
// caller's own.
Result start(const std::string &line, const LineOptions &options) {
    const char *comspec = std::getenv("COMSPEC");
    if (comspec == nullptr || comspec[0] == '\0') {
        if (int why = dos::execute(line, options.check_stdout))
            return {false, std::strerror(why)};
        return {};
    }
    // Started by the name COMSPEC gives, with no search of PATH.
    pid_t pid;
    int err = process::check_program(comspec);
    if (err == 0)
        err = process::start_program(comspec, {comspec, "/C", line}, {}, pid);
    if (err != 0)
        return {false, std::string(comspec) + ": " + std::strerror(err)};
    process::wait_for(pid);
    return {};
}

} // namespace interpreter
