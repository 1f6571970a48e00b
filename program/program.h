// What every program does first, and the one way it prints a line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace program {

// What a program does before anything else, in this order: takes `name` for
// its diagnostics; opens /dev/null on each standard descriptor that is
// closed, as OpenBSD and gnulib do (otherwise the next file opened would take
// that descriptor: a pause would read the form as its keys, a diagnostic
// would land in the form, and the tools, which inherit the three, would get
// the same); ignores SIGXFSZ where there is one, so that a file size limit is
// a write that fails, said as any other, rather than the end of the program;
// writes standard output through at once on a terminal, and otherwise
// collects it in a 512-byte buffer; and has the stdout check (diag.h) made at
// exit, for what is still buffered then. False, after saying why, when
// /dev/null could not be opened, or when the current folder is the system's
// own (the Windows folder, where Wine puts a program whose folder it could
// not open): the program then ends with status 1, having done nothing.
bool start(const char *name);

// Whether `stream`, standard output or standard error, is a terminal (on
// Windows a console): the user reads there what it is shown.
bool is_terminal(std::FILE *stream);

// What a program's first argument asks of it in place of its run: --help or
// --version, whatever follows; anything else is an argument of its own.
enum class Asked { run, help, version };
Asked asked(int argc, char **argv);

// What --version prints: the program's name, the package's and its version.
std::string version_line();

// Answers --help with `usage`, a line each, or --version with the version
// line, on standard output, as the first argument asks; false when it asks
// for neither, and the program is to run.
bool answered(int argc, char **argv, const std::vector<std::string> &usage);

// Writes `text` and a newline to `stream`, standard output or standard error:
// the bytes as they are, except on a Windows console, which shows the UTF-8
// text as the characters it stands for.
void print_line(std::FILE *stream, const std::string &text);

// A line of the program's own on standard output: print_line(stdout, text).
void print(const std::string &text);

} // namespace program
