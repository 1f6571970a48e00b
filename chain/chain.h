// What the two runners share: the command lines of the tools they chain, and
// the call that runs a line and says so when it did not run.
#pragma once

#include <string>

namespace chain {

// The tool lines, built whole from the values however long they are: the
// interpreter call refuses a line that is too long, which beats handing on
// one cut short. ref leaves the lines it picks in temp.txt for ez or tr.
inline std::string ref_line(const std::string &filename, const std::string &keyword) {
    return "ref " + filename + " " + keyword;
}

inline std::string ez_line(const std::string &keyword) {
    return "ez temp.txt " + keyword;
}

inline std::string tr_line(const std::string &keyword, const std::string &keyword2) {
    return "tr temp.txt " + keyword + " " + keyword2;
}

// How a line ends: a few lines of the DOS programs (argrun's tr line, the
// last pause) closed with a newline, the runner's own and never a value's.
enum class Ending { bare, newline };
constexpr Ending newline = Ending::newline;

// Hands `line`, closed as `ending` says, to the interpreter call and waits for
// it. A line that did not run at all is reported ("prog: not run: why: line",
// the line up to its first line break), and the caller goes on: what a
// command did is never asked.
void run(const std::string &line, Ending ending = Ending::bare);

} // namespace chain
