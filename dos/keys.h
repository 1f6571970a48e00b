// Reading one key press for `pause`.
#pragma once

#include <string>

namespace dos {

// Waits for a byte on `fd` and returns the key it starts: a key that sends
// several bytes at once (an arrow or function key's escape sequence, Alt with a
// key, a UTF-8 character) is taken whole, so that one press ends one pause.
// Empty at end of input.
std::string read_key(int fd);

// Waits for one byte on `fd`, also when it was left non-blocking (as a shell
// or another program may leave a terminal): false at end of input or on an
// error.
bool read_byte(int fd, unsigned char &byte);

} // namespace dos
