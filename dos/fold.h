// How DOS compares file names and command words: without regard to the case
// of ASCII letters, whatever the locale.
#pragma once

namespace dos {

// An ASCII capital as its small letter, any other byte as it is.
inline char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace dos
