// Reading UTF-8 a character at a time: the one decoder of the form reader,
// the listing and the keys.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// How many bytes the lead byte's high bits announce: 2, 3 or 4 for 110xxxxx,
// 1110xxxx and 11110xxx, else 1 (ASCII, a continuation byte, F8-FF). Whether
// the bytes that follow make a valid character is for decode() to say.
int announced(unsigned char lead);

// The length of the valid UTF-8 character that `bytes` begin with, and the
// code point it stands for in `point`; 0 when they begin none: empty, a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short.
std::size_t decode(std::string_view bytes, char32_t &point);

// The characters of `bytes`, counted as a reader of the text sees them: each
// valid UTF-8 character is one, and so is each byte that is part of none.
std::size_t characters(std::string_view bytes);

} // namespace text
