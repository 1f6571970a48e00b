/*
 * Holds the test for which code points become a `?`, and the string form of each_shown, which
 * ignores the widths.
 */
#include "shown.h"

namespace text {

bool hidden(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) ||
           (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

std::string shown(std::string_view bytes) {
    std::string out;
    // Enough for any input: a `?` replaces at least one byte, so the result is never longer than
    // `bytes`.
    out.reserve(bytes.size());
    each_shown(bytes, [&out](std::string_view character, int) { out += character; });
    return out;
}

} // namespace text
