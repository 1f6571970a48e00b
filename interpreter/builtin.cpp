// The built-in DOS-compatible interpreter: `pause`, `del` and `dir` of its own,
// anything else an outside program whose whole tail is its arguments. No
// character is an operator and no shell is involved, so a value inserted into
// a command line can never start a second command or redirect into a file.
#include "cmdtail.h"
#include "dosdir.h"
#include "keys.h"
#include "posix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace interpreter {

namespace {

bool same_word(const std::string &word, const char *command) {
    std::string::size_type i = 0;
    for (; i < word.size() && command[i] != '\0'; ++i)
        if (fold(word[i]) != command[i])
            return false;
    return i == word.size() && command[i] == '\0';
}

// The interpreter's own messages, as a DOS user knows them, after all that
// was printed before them.
void say(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
}

// --- pause -------------------------------------------------------------

// The terminal's mode from before the pause, for the signal handler.
termios saved_mode;

const int fatal_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction previous[sizeof fatal_signals / sizeof fatal_signals[0]];

// The terminal gets its mode back, then the signal does what it would have
// done (SA_RESETHAND put back the default; it is delivered on return).
extern "C" void restore_and_die(int sig) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    raise(sig);
}

void guard_terminal() {
    struct sigaction guard = {};
    guard.sa_handler = restore_and_die;
    guard.sa_flags = SA_RESETHAND;
    sigemptyset(&guard.sa_mask);
    for (std::size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i) {
        sigaction(fatal_signals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN) // an ignored signal stays ignored
            sigaction(fatal_signals[i], &guard, nullptr);
    }
}

void unguard_terminal() {
    for (std::size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i)
        sigaction(fatal_signals[i], &previous[i], nullptr);
}

void pause() {
    const char *prompt = "Press any key to continue . . .";
    if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_mode) == 0) {
        // One key, unechoed and without Enter; Ctrl-C still raises SIGINT.
        termios key_mode = saved_mode;
        key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        key_mode.c_cc[VMIN] = 1;
        key_mode.c_cc[VTIME] = 0;
        guard_terminal();
        tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
        std::fputs(prompt, stdout);
        std::fflush(stdout);
        read_key(STDIN_FILENO);
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        unguard_terminal();
    } else {
        // A file or pipe gives one byte; at its end there is nothing to wait for.
        std::fputs(prompt, stdout);
        std::fflush(stdout);
        unsigned char byte;
        while (read(STDIN_FILENO, &byte, 1) == -1 && errno == EINTR) {
        }
    }
    std::fputs("\n", stdout);
}

// --- del ---------------------------------------------------------------

void del(const std::vector<std::string> &words) {
    if (words.empty())
        return say("Required parameter missing");
    if (words.size() > 1)
        return say("Too many parameters - " + words[1]);
    const char *name = words[0].c_str();
    struct stat st;
    if (lstat(name, &st) != 0)
        return say(errno == EACCES ? "Access denied" : "File not found");
    // No write bit is DOS's read-only attribute; it holds for root as well.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0))
        return say("Access denied");
    if (unlink(name) != 0)
        return say(errno == ENOENT ? "File not found" : "Access denied");
}

// --- dir ---------------------------------------------------------------

// 0, or the error number that says why the folder could not be read.
int matching_files(const std::string &pattern, DirListing &files) {
    DIR *dir = opendir(".");
    if (dir == nullptr)
        return errno;
    // readdir ends with null both at the end and on an error; errno tells.
    int why = 0;
    for (;;) {
        errno = 0;
        const dirent *found = readdir(dir);
        if (found == nullptr) {
            why = errno;
            break;
        }
        const char *name = found->d_name;
        struct stat st;
        // Dot files are hidden files here, and dir leaves those out.
        if (name[0] == '.' || !dos_match(pattern, name) || stat(name, &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        std::tm when = {};
        localtime_r(&st.st_mtime, &when);
        files.add(name, static_cast<std::uintmax_t>(st.st_size),
                  {when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min});
    }
    closedir(dir);
    return why;
}

// 0, or the error number of the write that failed; the rest is not written
// (a pager that has quit wants no more, a full disk takes no more).
int write_all(int fd, std::string_view text) {
    std::string_view::size_type done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n == -1 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? EIO : errno;
        done += static_cast<std::string_view::size_type>(n);
    }
    return 0;
}

// The first write to standard output of this line that failed: the listing
// goes round the stream, and the stream forgets why once a flush has failed.
int stdout_failure = 0;

void note_stdout_failure(int why) {
    if (stdout_failure == 0)
        stdout_failure = why;
}

// Starts the system's `more` on `input`. util-linux's more (2.38 on) waits for a
// key at the end of its input unless given -e, which POSIX defines. It is given
// in MORE, not as an argument: BusyBox's more refuses -e, but ignores MORE and
// ends by itself anyway. The user's own MORE options come after it.
//
// util-linux's more also reads its keys from its standard error: with ours
// sent to a file it would wait at its prompt for keys that never come. Its
// standard error is the terminal it shows the listing on, our standard output.
int start_more(int input, pid_t &pid) {
    const char *own = std::getenv("MORE");
    std::optional<std::string> saved;
    if (own != nullptr)
        saved = own;
    std::string options = saved && !saved->empty() ? "-e " + *saved : "-e";
    setenv("MORE", options.c_str(), 1);
    int our_err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (our_err != -1)
        dup2(STDOUT_FILENO, STDERR_FILENO);

    int err = spawn("more", {"more"}, true, input, pid);

    if (our_err != -1) {
        dup2(our_err, STDERR_FILENO);
        close(our_err);
    }
    if (saved)
        setenv("MORE", saved->c_str(), 1);
    else
        unsetenv("MORE");
    return err;
}

// Through the system's `more`, a screenful at a time; straight through when
// there is none, or when it refuses what it was given. `show` writes the
// text to the descriptor it is given.
void page(const std::function<void(int)> &show) {
    int fds[2];
    pid_t pid;
    if (pipe(fds) != 0)
        return show(STDOUT_FILENO);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    if (start_more(fds[0], pid) != 0) {
        close(fds[0]);
        close(fds[1]);
        return show(STDOUT_FILENO);
    }
    // Only `more` may hold the reading end: when it quits early, the writes
    // below must fail at once rather than wait for a reader.
    close(fds[0]);
    // Quitting `more` early must not end the run with SIGPIPE.
    struct sigaction ignore = {}, before;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &before);
    show(fds[1]);
    close(fds[1]);
    sigaction(SIGPIPE, &before, nullptr);

    // An option or a MORE it does not take: it says so and exits with a
    // status, having shown nothing.
    int status = wait_for(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        show(STDOUT_FILENO);
}

// The current folder's name, for the head of the listing; empty when it
// cannot be had. getcwd rather than std::filesystem::current_path, whose path
// class would add its conversions and error categories to every runner.
std::string current_folder() {
    std::string name(256, '\0');
    while (getcwd(&name[0], name.size()) == nullptr) {
        if (errno != ERANGE)
            return "";
        name.resize(name.size() * 2);
    }
    name.resize(std::strlen(name.c_str()));
    return name;
}

void dir(const std::string &tail) {
    // `| more` is the one thing that may follow; anything else behind a bar
    // would be a pipe into a program, which this interpreter does not do.
    std::string::size_type bar = tail.find('|');
    bool paged = false;
    if (bar != std::string::npos) {
        std::vector<std::string> behind = split_tail(tail.substr(bar + 1));
        if (behind.size() != 1 || !same_word(behind[0], "more"))
            return say(behind.empty() ? "Bad command or file name"
                                      : "Bad command or file name - " + behind[0]);
        paged = true;
    }
    std::vector<std::string> words = split_tail(tail.substr(0, bar));
    if (words.size() > 1)
        return say("Too many parameters - " + words[1]);

    DirListing files;
    if (int why = matching_files(words.empty() ? "*.*" : words[0], files))
        return say(std::string("Error reading directory - ") + std::strerror(why));
    if (files.empty())
        return say("File not found");
    files.sort();
    // A figure that cannot be had is left out and said so, never shown as 0.
    struct statvfs fs;
    FreeSpace free;
    if (statvfs(".", &fs) == 0)
        free.bytes = static_cast<std::uintmax_t>(fs.f_bavail) * fs.f_frsize;
    else
        free.why = errno;
    const std::string folder = current_folder();

    // Nothing of ours is left in stdout's buffer: the listing goes past it.
    std::fflush(stdout);
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    std::string note;
    auto show = [&](int fd) {
        note = files.write(folder, free, terminal, [fd](std::string_view piece) {
            int why = write_all(fd, piece);
            if (why != 0 && fd == STDOUT_FILENO)
                note_stdout_failure(why);
            return why == 0;
        });
    };
    if (paged && terminal)
        page(show);
    else
        show(STDOUT_FILENO);
    if (!note.empty())
        say(note);
}

// --- outside programs --------------------------------------------------

// "Bad command or file name" is for a name that stands for no program. A
// program that is there but cannot be started (no process or memory left for
// it, an environment too big) is a line that did not run, for the C
// library's reason.
Outcome outside(const std::string &name, const std::string &tail) {
    std::vector<std::string> args = split_tail(tail);
    args.insert(args.begin(), name);
    pid_t pid;
    if (int why = spawn(name, args, true, -1, pid)) {
        std::string path = find_program(name);
        if (path.empty() || check_program(path) != 0) {
            say("Bad command or file name - " + name);
            return {};
        }
        return {false, std::strerror(why)};
    }
    wait_for(pid);
    return {};
}

} // namespace

Outcome run_builtin(const std::string &line) {
    // The interpreter itself is always there: whatever a command does, the
    // call counts as started, unless the program it names could not be.
    Command command = parse_line(line);
    if (command.name.empty())
        return {}; // a blank line does nothing
    Outcome outcome;
    stdout_failure = 0;
    if (same_word(command.name, "pause"))
        pause();
    else if (same_word(command.name, "del"))
        del(split_tail(command.tail));
    else if (same_word(command.name, "dir"))
        dir(command.tail);
    else
        outcome = outside(command.name, command.tail);
    // A pause's prompt is flushed before its key and its line end after it:
    // a device that refused the one refuses the other here, and says why.
    errno = 0;
    if (std::fflush(stdout) != 0)
        note_stdout_failure(errno != 0 ? errno : EIO);
    outcome.stdout_error = stdout_failure;
    return outcome;
}

} // namespace interpreter
