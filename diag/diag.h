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

} // namespace diag
