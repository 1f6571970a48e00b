// Text as a terminal is shown it: what the user reads there is what the
// bytes say, never a line that a control redraws, reorders or breaks.
#pragma once

#include "utf8.h"
#include "width.h"

#include <string>
#include <string_view>

namespace text {

// The characters a terminal is not shown: those that do not print (the C0
// controls, DEL and the C1 controls) and those that would reorder the line or
// break it (the bidi embeddings, overrides and isolates, the line and
// paragraph separators).
bool hidden(char32_t point);

// Calls `each` with every character of `bytes` as a terminal shows it, a
// valid UTF-8 character or a `?` for a hidden one or a byte that is part of
// none, and the columns it takes there.
template <typename Each> void each_shown(std::string_view bytes, Each each) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        char32_t point = 0;
        std::size_t length = decode(bytes.substr(at), point);
        if (length == 0 || hidden(point)) {
            each(std::string_view("?"), 1);
            at += length == 0 ? 1 : length;
            continue;
        }
        each(bytes.substr(at, length), columns(point));
        at += length;
    }
}

// `bytes` as a terminal is shown them, each hidden character and each stray
// byte a `?`, as `ls -q` shows a name.
std::string shown(std::string_view bytes);

} // namespace text
