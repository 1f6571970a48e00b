// The diagnostics of the three programs, in the manner of warn(3): one line,
// "prog: what: why", on standard error. Standard output is flushed first, so
// that a log of both streams, or a terminal, shows every line in the order in
// which it was produced.
#pragma once

#include <string>

#if defined(__GNUC__)
#define DIAG_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define DIAG_PRINTF(fmt, args)
#endif

namespace diag {

// The name that begins every message; program::start sets it before
// anything else.
void setprogname(const char *name);
const char *getprogname();

// "prog: " and `what`, then a newline, through print_line: a value it quotes
// shows as written on a Windows console too.
void warn(const std::string &what);

// warn() of the formatted message.
void warnx(const char *format, ...) DIAG_PRINTF(1, 2);

// Flushes standard output. The first time writing it has failed (a full
// disk, an I/O error), says so, once: "prog: write error: why", with the
// reason `known` when the write went round the stream, else the flush's own;
// without one when neither is known any more. A reader that has closed a
// pipe ends the program with SIGPIPE before this, as it ends any program.
void check_stdout(int known = 0);

} // namespace diag
