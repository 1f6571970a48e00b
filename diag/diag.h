// The diagnostics of the three programs, in the manner of warn(3): one line,
// "prog: what: why", on standard error. Standard output is flushed first, so
// that a log of both streams, or a terminal, shows every line in the order in
// which it was produced.
#pragma once

#if defined(__GNUC__)
#define DIAG_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define DIAG_PRINTF(fmt, args)
#endif

namespace diag {

// The name that begins every message; main() sets it before anything else.
void setprogname(const char *name);
const char *getprogname();

// "prog: " and the formatted message, then a newline.
void warnx(const char *format, ...) DIAG_PRINTF(1, 2);

// Hands `line` to the interpreter call and waits for it. A line that did not
// run at all is reported ("prog: not run: why: line", without the line's
// closing newline), and the caller goes on: what a command did is never asked.
void run(const char *line);

} // namespace diag
