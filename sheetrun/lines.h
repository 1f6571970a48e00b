// The tool command lines that sheetrun builds from the values of a form.
#pragma once

#include "orderform.h"

#include <cstdio>

namespace sheetrun {

// A value holds at most 49 characters, which the precisions restate for the
// compiler: every line fits in buf, the longest (tr) in 111 characters.
inline void ref_line(orderform::Buffer &buf, const orderform::Buffer &filename,
                     const orderform::Buffer &keyword) {
    std::snprintf(buf, sizeof buf, "ref %.49s %.49s", filename, keyword);
}

inline void ez_line(orderform::Buffer &buf, const orderform::Buffer &keyword) {
    std::snprintf(buf, sizeof buf, "ez temp.txt %.49s", keyword);
}

inline void tr_line(orderform::Buffer &buf, const orderform::Buffer &keyword,
                    const orderform::Buffer &keyword2) {
    std::snprintf(buf, sizeof buf, "tr temp.txt %.49s %.49s", keyword, keyword2);
}

} // namespace sheetrun
