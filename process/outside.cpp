// Starting an outside program on POSIX systems: the PATH search, the start
// and the wait.
#include "outside.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <paths.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace process {

int check_program(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EACCES;
    return access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

std::string find_program(const std::string &name) {
    if (name.find('/') != std::string::npos)
        return check_program(name) == 0 ? name : "";
    std::string path;
    if (const char *set = std::getenv("PATH")) {
        path = set;
    } else {
        path.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, path.data(), path.size());
        path.resize(std::strlen(path.c_str()));
    }
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type end = path.find(':', start);
        std::string folder = path.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (check_program(candidate) == 0)
            return candidate;
        if (end == std::string::npos)
            return "";
        start = end + 1;
    }
}

// A failed exec is not always reported by posix_spawn (a fork-based one can
// only show it as status 127, which a program may also return), so what is
// started has been found and checked before.
int start_program(const std::string &path, const std::vector<std::string> &args,
                  const Handover &how, pid_t &pid) {
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    // The child's descriptors and signals are set in the child alone: the
    // runner's own stay as they are.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int err = posix_spawn_file_actions_init(&actions);
    if (err != 0)
        return err;
    err = posix_spawnattr_init(&attr);
    if (err != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return err;
    }
    if (how.input != -1)
        err = posix_spawn_file_actions_adddup2(&actions, how.input, STDIN_FILENO);
    if (err == 0 && how.errors_to_output)
        err = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (err == 0 && how.mask != nullptr)
        err = posix_spawnattr_setsigmask(&attr, how.mask);
    if (err == 0 && how.mask != nullptr)
        err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    char *const *env = how.env != nullptr ? how.env : environ;
    if (err == 0)
        err = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), env);
    // A file the system cannot start itself, one with no "#!" line, is a
    // script for /bin/sh, as execvp(3) takes it: the shell reads the file,
    // and the arguments are still handed over as its words, never read by a
    // shell. (Where a failed start shows only as status 127, so does this.)
    if (err == ENOEXEC) {
        // A path that began with '-' would be read as the shell's options.
        std::string script = path[0] == '-' ? "./" + path : path;
        argv[0] = const_cast<char *>(script.c_str());
        argv.insert(argv.begin(), const_cast<char *>(_PATH_BSHELL));
        err = posix_spawn(&pid, _PATH_BSHELL, &actions, &attr, argv.data(), env);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

int wait_for(pid_t pid) {
    // SIGINT keeps its default here, unlike system(): Ctrl-C while a command
    // runs ends the whole run, not just the command.
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    return status;
}

} // namespace process
