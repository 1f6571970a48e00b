/*
 * Looks a code point up by binary search in a table of spans, which must be sorted and must not
 * overlap.
 */
#include "width.h"
#include "width_table.h"

#include <algorithm>
#include <iterator>

namespace text {

int columns(char32_t point) {
    const Span *span = std::lower_bound(
        std::begin(spans), std::end(spans), point,
        [](const Span &candidate, char32_t wanted) { return candidate.last < wanted; });
    // The span found may begin after the point, which then lies in a gap and takes 1.
    return span != std::end(spans) && span->first <= point ? span->columns : 1;
}

} // namespace text
