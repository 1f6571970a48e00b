// Showing a listing a screenful at a time, for `dir ... | more` on a terminal.
#pragma once

#include <functional>

namespace dos {

// Shows a text on standard output, a terminal, through the system's `more`:
// straight through when there is none, or when it refuses what it was given.
// `show` writes the text to the descriptor it is given. The pager ends and
// stops with the run (see hold_terminal).
void page(const std::function<void(int)> &show);

} // namespace dos
