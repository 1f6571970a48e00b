// What the two runners share: every line of the chain, and the call that
// runs a line and says so when it did not run.
#pragma once

#include <string>

namespace chain {

// The sweep of what an earlier run left; the two DOS programs gave cleanup
// ages of their own.
constexpr const char *sheetrun_cleanup_line = "cleanup 30";
constexpr const char *argrun_cleanup_line = "cleanup 20";

constexpr const char *pause_line = "pause";

// Where ref leaves the lines it picks for ez or tr.
constexpr const char *temp_file = "temp.txt";

// The tool lines, built whole from the values however long they are: the
// interpreter call refuses a line that is too long, which beats handing on
// one cut short.
inline std::string ref_line(const std::string &filename, const std::string &keyword) {
    return "ref " + filename + " " + keyword;
}

inline std::string ez_line(const std::string &keyword) {
    return "ez " + std::string(temp_file) + " " + keyword;
}

inline std::string tr_line(const std::string &keyword, const std::string &keyword2) {
    return "tr " + std::string(temp_file) + " " + keyword + " " + keyword2;
}

inline std::string del_line(const std::string &name) {
    return "del " + name;
}

// How a line ends: a few lines of the DOS programs (argrun's tr line, the
// last pause) closed with a newline, the runner's own and never a value's.
enum class Ending { bare, newline };
constexpr Ending newline = Ending::newline;

// Prints `line`, about to run, for the user to look at. A terminal is shown
// each of its controls, stray bytes and characters that reorder or break a
// line as `?` (text::shown), so that the screen never shows a line other
// than the one that runs; a file or a pipe gets the bytes as they are.
void echo(const std::string &line);

// Runs `line`, closed as `ending` says: standard output is checked, the line
// handed over to the interpreter call, and waited for. A line that did not
// run at all is reported ("prog: not run: why: line", the line up to its
// first line break, shown as echo() shows it on a terminal), and the caller
// goes on: what a command did is never asked.
void run(const std::string &line, Ending ending = Ending::bare);

// Runs the closing listing, `dir *.txt | more`: the text files left, a
// screenful at a time. Its bar is the one operator of the chain, meant as
// one.
void run_listing();

} // namespace chain
