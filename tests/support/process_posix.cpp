// Running programs on POSIX systems: fork and exec, standard streams through files.
#include "child_posix.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

std::string make_temp_dir() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/formchain-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    return pattern;
}

void exec_command(const Command &command) {
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0)
        _exit(126);
    for (const auto &[name, value] : command.env) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<char *> argv{const_cast<char *>(command.program.c_str())};
    for (const std::string &arg : command.args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    signal(SIGALRM, SIG_DFL);
    signal(SIGINT, command.sigint_ignored ? SIG_IGN : SIG_DFL);
    signal(SIGPIPE, SIG_DFL); // the usual start, whatever the test process inherited
    // The standard descriptors alone, as a shell hands them on: what the test
    // process inherited from its own caller is no part of the program's world.
    for (int fd = 3; fd < 1024; ++fd)
        close(fd);
    alarm(command.timeout_seconds);
    execv(command.program.c_str(), argv.data());
    _exit(127);
}

void set_mtime(const std::string &path, int year, int month, int day, int hour, int minute) {
    std::tm when = {};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_isdst = -1;
    std::time_t t = std::mktime(&when);
    timespec times[2] = {{t, 0}, {t, 0}};
    if (t == -1 || utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("set_mtime: " + path + ": " + std::strerror(errno));
}

Result outcome_of(int status) {
    Result result;
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

namespace {

enum class Streams { separate, one_file, one_pipe };

Result run_with(const Command &command, Streams streams) {
    // Standard streams go through files outside the scratch directory, so the
    // programs' own listings never see them and nothing can deadlock on a pipe.
    std::string io = make_temp_dir();
    write_file(io + "/in", command.input);
    int reader[2] = {-1, -1};
    if (streams == Streams::one_pipe && pipe(reader) != 0)
        throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid == -1)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open((io + "/in").c_str(), O_RDONLY);
        int out = streams == Streams::one_pipe
                      ? reader[1]
                      : open((io + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = streams == Streams::separate
                      ? open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                      : out;
        if (in < 0 || out < 0 || err < 0)
            _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (streams == Streams::one_pipe) {
            close(reader[0]);
            close(reader[1]);
        }
        for (int fd : command.closed)
            close(fd);
        exec_command(command);
    }
    Result result;
    if (streams == Streams::one_pipe) {
        // Read as it comes, so that the program never waits for room in the pipe.
        close(reader[1]);
        char bytes[4096];
        ssize_t n;
        while ((n = read(reader[0], bytes, sizeof bytes)) != 0) {
            if (n > 0)
                result.out.append(bytes, static_cast<size_t>(n));
            else if (errno != EINTR)
                break;
        }
        close(reader[0]);
    }
    int status;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    Result ended = outcome_of(status);
    result.status = ended.status;
    result.signal = ended.signal;
    if (streams != Streams::one_pipe)
        result.out = read_file(io + "/out");
    if (streams == Streams::separate)
        result.err = read_file(io + "/err");
    fs::remove_all(io);
    return result;
}

} // namespace

Result run(const Command &command) {
    return run_with(command, Streams::separate);
}

Result run_together(const Command &command, Together where) {
    return run_with(command, where == Together::file ? Streams::one_file : Streams::one_pipe);
}

} // namespace testsupport
