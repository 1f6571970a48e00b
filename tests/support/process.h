// Running the programs as real processes in scratch directories.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct Result {
    int status = -1; // exit status when the process exited
    int signal = 0;  // the signal that ended it, 0 when it exited
    std::string out; // standard output, byte for byte
    std::string err; // standard error, byte for byte
};

struct Command {
    std::string program;                                   // path of the program
    std::vector<std::string> args;                         // arguments after argv[0]
    std::string cwd;                                       // working directory; empty: inherit
    std::string input;                                     // standard input's content
    std::map<std::string, std::optional<std::string>> env; // set (value) or unset (nullopt)
    int timeout_seconds = 30;                              // killed by SIGALRM after this
    std::vector<int> closed = {}; // POSIX only: standard descriptors closed at the start
    bool sigint_ignored = false;  // POSIX only: Ctrl-C ignored at the start, as nohup or
                                  // a shell's background job hands it on
    int columns = 80;             // POSIX only: the width of a terminal it is started on
};

Result run(const Command &command);

// POSIX only: standard output and standard error both to one place, as
// `>log 2>&1` or `2>&1 | reader` gives them; `out` holds what came there.
enum class Together { file, pipe };
Result run_together(const Command &command, Together where);

// A run with a logging interpreter: RECORDER_LOG names a log outside the
// scratch directory, so that the files left there are the program's doing.
struct Recorded {
    Result result;
    std::vector<std::string> commands; // the lines logged, in order
};
Recorded run_recorded(Command command);

// The records of such a log, each ended by a NUL; a last record without its
// NUL is kept as it is, so that a comparison shows it.
std::vector<std::string> read_records(const std::string &log);

// A fresh directory that is removed with everything in it at the end of the test.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    const std::string &path() const { return dir_; }
    std::string file(const std::string &name) const { return dir_ + "/" + name; }
    void write(const std::string &name, const std::string &bytes) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    std::vector<std::string> list() const; // names in the directory, sorted

  private:
    std::string dir_;
};

// A regular expression for what the built-in interpreter's `dir` lists for
// `names`, files of `dir`, after its header: one line a file with its size,
// then the count and the bytes free. Dates, times and free space are the
// machine's, so only their shape is matched.
std::string listing_pattern(const Scratch &dir, const std::vector<std::string> &names);

// Sets the file's last-written time to that local date and time, as any year
// may need (2040 is past a 32-bit time_t).
void set_mtime(const std::string &path, int year, int month, int day, int hour, int minute);

// Text as a terminal shows it (its newline starts the next line at the left)
// and as a Windows text-mode stream writes it: every newline as CR LF.
std::string crlf(const std::string &text);

// A word as a POSIX shell reads it back whatever it holds (blanks, quotes,
// letters beyond ASCII): for every path or value a test types at a shell.
std::string shell_quoted(const std::string &word);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

} // namespace testsupport
