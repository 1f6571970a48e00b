// The interpreter call on POSIX systems: the program COMSPEC names when it is
// set, otherwise the built-in interpreter, in process and with no shell.
#include "posix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace interpreter {

bool is_terminal_stdout() { return isatty(STDOUT_FILENO) == 1; }

Outcome spawn_and_wait(const std::string &path, const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid;
    int err = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0)
        return {false, path + ": " + std::strerror(err)};
    int status;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    return {};
}

Outcome run(const char *line) {
    std::fflush(stdout);
    if (std::strlen(line) > static_cast<size_t>(max_line))
        return {false, "longer than 123 characters"};
    const char *comspec = std::getenv("COMSPEC");
    if (comspec != nullptr && comspec[0] != '\0')
        return spawn_and_wait(comspec, {comspec, "/C", line});
    return run_builtin(line);
}

} // namespace interpreter
