// What each system does its own way at a program's start and in its console
// output; not for use outside this library.
#pragma once

#include <cstdio>
#include <string>

namespace program {

// Opens /dev/null on each of standard input, output and error that is
// closed. Returns 0, or the error number that says why it could not.
int open_standard_descriptors();

// A file size limit makes a write fail with EFBIG rather than end the program.
void ignore_file_size_limit();

// Whether the current folder is the system's own, named in `folder`: on
// Windows the Windows folder. Never elsewhere.
bool in_system_folder(std::string &folder);

// The reason of a write of standard output that failed, from the C library's
// `why`. Windows' C runtime tells a pipe whose reader has gone as EINVAL, or
// not at all when the write failed inside fprintf; the system's own error,
// which it keeps as well, says what happened.
int write_reason(int why);

// Writes `text` and a newline to `stream` when it is a console that must be
// handed the text in a form of its own, and says whether it did; otherwise
// the bytes go out as they are.
bool write_console_line(std::FILE *stream, const std::string &text);

} // namespace program
