// The pieces of the built-in `dir` that need no file system: DOS wildcard
// matching and the layout of the listing. Pure functions, no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace interpreter {

// `*` matches any run of characters, `?` exactly one, letters without regard
// to case. As in DOS, a pattern ending in ".*" also matches a name without a
// dot ("*.*" is every name), and one ending in "." matches only such names.
bool dos_match(std::string_view pattern, std::string_view name);

struct DirEntry {
    std::string name;
    std::uintmax_t size = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0; // last written, local time
};

// The whole listing, entries sorted by name without regard to case:
//
//    Directory of /home/user/work
//
//   data.txt                    130  01-31-2024  14:05
//   NOTES.TXT                 1,234  01-31-2024  09:30
//           2 file(s)          1,364 bytes
//                      1,234,567,890 bytes free
//
// (a blank line first, and no indentation). Sizes and totals end in the same
// column; a name longer than its column pushes the rest of its line along.
// Without a figure for the bytes free, that last line is left out.
std::string dir_listing(const std::string &directory, std::vector<DirEntry> entries,
                        std::optional<std::uintmax_t> bytes_free);

// 1234567 as "1,234,567".
std::string with_commas(std::uintmax_t number);

} // namespace interpreter
