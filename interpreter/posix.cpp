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

bool is_terminal_stdout() {
    return isatty(STDOUT_FILENO) == 1;
}

int spawn(const std::string &program, const std::vector<std::string> &args, bool search, int input,
          pid_t &pid) {
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    int err = posix_spawn_file_actions_init(&actions);
    if (err != 0)
        return err;
    if (input != -1)
        err = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (err == 0 && search)
        err = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    else if (err == 0)
        err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

void wait_for(pid_t pid) {
    // SIGINT keeps its default here, unlike system(): Ctrl-C while a command
    // runs ends the whole run, not just the command.
    int status;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
}

Outcome run(const char *line) {
    std::fflush(stdout);
    if (std::strlen(line) > static_cast<size_t>(max_line))
        return {false, "longer than 123 characters"};
    const char *comspec = std::getenv("COMSPEC");
    if (comspec == nullptr || comspec[0] == '\0')
        return run_builtin(line);
    pid_t pid;
    int err = spawn(comspec, {comspec, "/C", line}, false, -1, pid);
    if (err != 0)
        return {false, std::string(comspec) + ": " + std::strerror(err)};
    wait_for(pid);
    return {};
}

} // namespace interpreter
