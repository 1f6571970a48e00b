// How many columns of a terminal a character takes.
#pragma once

namespace text {

// 0 for a mark that combines with the character before it, a format
// character or a Hangul vowel or final that joins its syllable; 2 for an East
// Asian wide or full-width character or an emoji; 1 for every other. Taken
// from the Unicode data (width_table.h). Controls are the caller's to show.
int columns(char32_t point);

} // namespace text
