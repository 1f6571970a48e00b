// What reading and rewriting the form need of the system's files, on a
// descriptor of the C runtime. In each platform's file; each sets errno when
// it fails.
#pragma once

#include <cstddef>
#include <string>

namespace orderform::io {

// The form opened for reading, if it is a regular file; -1 with the reason
// in `why` when it is not, or cannot be opened.
int open_form(std::string &why);

// One read of at most `n` bytes from where the descriptor stands, as read(2)
// does it: the count of bytes read, 0 at the end, or -1.
long long read_next(int fd, char *bytes, std::size_t n);

long long size(int fd); // -1 when it cannot be told

// One read or write of at most `n` bytes at offset `at`, as pread and
// pwrite do it: the count of bytes moved, or -1.
long long read_some(int fd, long long at, char *bytes, std::size_t n);
long long write_some(int fd, long long at, const char *bytes, std::size_t n);

bool cut(int fd, long long size);
bool close(int fd);

} // namespace orderform::io
