// The built-in DOS-compatible interpreter: `pause`, `del` and `dir` of its own,
// anything else an outside program whose whole tail is its arguments. No
// character is an operator and no shell is involved, so a value inserted into
// a command line can never start a second command or redirect into a file.
#include "cmdtail.h"
#include "dos.h"
#include "fold.h"
#include "listing.h"
#include "outside.h"
#include "pager.h"
#include "program.h"
#include "terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static_assert(sizeof(off_t) >= 8 && sizeof(time_t) >= 8,
              "dir and del need 64-bit file sizes and times: a C library too old for _TIME_BITS");

namespace dos {

namespace {

bool same_word(const std::string &word, const char *command) {
    std::string::size_type i = 0;
    for (; i < word.size() && command[i] != '\0'; ++i)
        if (fold(word[i]) != command[i])
            return false;
    return i == word.size() && command[i] == '\0';
}

// The interpreter's own messages, as a DOS user knows them. Standard output
// holds nothing of this line's when one is said: the pause flushes its own,
// and the listing goes round the stream.
void to_stderr(const std::string &message) {
    program::print_line(stderr, message);
}

// --- del ---------------------------------------------------------------

void del(const std::vector<std::string> &words) {
    if (words.empty())
        return to_stderr("Required parameter missing");
    if (words.size() > 1)
        return to_stderr("Too many parameters - " + words[1]);
    const char *name = words[0].c_str();
    struct stat st;
    if (lstat(name, &st) != 0)
        return to_stderr(errno == EACCES ? "Access denied" : "File not found");
    // No write bit is DOS's read-only attribute; it holds for root as well.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0))
        return to_stderr("Access denied");
    if (unlink(name) != 0)
        return to_stderr(errno == ENOENT ? "File not found" : "Access denied");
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
            return to_stderr(behind.empty() ? "Bad command or file name"
                                            : "Bad command or file name - " + behind[0]);
        paged = true;
    }
    std::vector<std::string> words = split_tail(tail.substr(0, bar));
    if (words.size() > 1)
        return to_stderr("Too many parameters - " + words[1]);

    DirListing files;
    if (int why = matching_files(words.empty() ? "*.*" : words[0], files))
        return to_stderr(std::string("Error reading directory - ") + std::strerror(why));
    if (files.empty())
        return to_stderr("File not found");
    files.sort();
    // A figure that cannot be had is left out and said so, never shown as 0.
    struct statvfs fs;
    FreeSpace free;
    if (statvfs(".", &fs) == 0)
        free.bytes = static_cast<std::uintmax_t>(fs.f_bavail) * fs.f_frsize;
    else
        free.why = errno;
    const std::string folder = current_folder();

    // Nothing of ours is in stdout's buffer: the caller flushed it before the
    // line, and the listing goes past it.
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
        to_stderr(note);
}

// --- outside programs --------------------------------------------------

// "Bad command or file name" is for a name that stands for no program. A
// program that is there but cannot be started (no process or memory left for
// it, an environment too big) is a line that did not run: 0, or the error
// number that says why.
int outside(const std::string &name, const std::string &tail) {
    std::vector<std::string> args = split_tail(tail);
    args.insert(args.begin(), name);
    std::string path = process::find_program(name);
    if (path.empty()) {
        to_stderr("Bad command or file name - " + name);
        return 0;
    }
    pid_t pid;
    if (int why = process::start_program(path, args, {}, pid))
        return why;
    process::wait_for(pid);
    return 0;
}

} // namespace

int execute(const std::string &line, void (*check_stdout)(int known)) {
    // The interpreter itself is always there: whatever a command does, the
    // line counts as started, unless the program it names could not be.
    Command command = parse_line(line);
    if (command.name.empty())
        return 0; // a blank line does nothing
    int not_started = 0;
    stdout_failure = 0;
    if (same_word(command.name, "pause"))
        pause([check_stdout](int why) {
            note_stdout_failure(why);
            check_stdout(why);
        });
    else if (same_word(command.name, "del"))
        del(split_tail(command.tail));
    else if (same_word(command.name, "dir"))
        dir(command.tail);
    else
        not_started = outside(command.name, command.tail);
    // A pause's line end after its key is still in the buffer, and a write of
    // the listing that failed is known here alone.
    check_stdout(stdout_failure);
    return not_started;
}

} // namespace dos
