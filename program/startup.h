// What each program does before anything else.
#pragma once

namespace startup {

// Opens /dev/null on each of standard input, output and error that is closed,
// as OpenBSD and gnulib do. Otherwise the next file opened would take that
// descriptor: a pause would read the form as its keys, a diagnostic would land
// in the form, and the tools, which inherit the three, would get the same.
// Returns 0, or the error number that says why /dev/null could not be opened.
int open_standard_descriptors();

} // namespace startup
