// The pieces of the built-in `dir` that need no file system: DOS wildcard
// matching and the layout of the listing. Pure functions, no I/O.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// `*` matches any run of characters, `?` exactly one, letters without regard
// to case. As in DOS, a pattern ending in ".*" also matches a name without a
// dot ("*.*" is every name), and one ending in "." matches only such names.
bool dos_match(std::string_view pattern, std::string_view name);

// When a file was last written, in local time.
struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// The free space of the listed folder's file system: the figure, or the
// error number that says why the system gave none.
struct FreeSpace {
    std::optional<std::uintmax_t> bytes;
    int why = 0;
};

// The files of one listing, and its layout:
//
//    Directory of /home/user/work
//
//   data.txt                    130  01-31-2024  14:05
//   NOTES.TXT                 1,234  01-31-2024  09:30
//           2 file(s)          1,364 bytes
//                      1,234,567,890 bytes free
//
// (a blank line first, and no indentation). Sizes and totals end in the same
// column. The names' column is 17 wide, as DOS's was, or as wide as the
// longest name up to 46, where a line fills 80 columns; a longer name pushes
// the rest of its own line along. Without a figure for the bytes free, that
// last line is left out.
//
// A folder may hold a million files: each is kept in a few fixed fields, its
// name in a pool shared by all, and the text is made a piece at a time.
class DirListing {
  public:
    void add(std::string_view name, std::uintmax_t size, const Stamp &when);
    bool empty() const;
    // By name without regard to case; names alike but for case in byte order.
    void sort();

    // Hands the listing of `directory` to `out` in pieces, in order, for as
    // long as it returns true. On a terminal a name shows each character that
    // does not print as `?`, as `ls -q` does: a control (C0, DEL, C1), a
    // character that would reorder or break the line (the bidi controls,
    // U+2028, U+2029) and every byte that is not part of valid UTF-8;
    // elsewhere the bytes go as they are. Returns what to say on standard error: "Bytes free
    // unknown - <why>" without a figure, else "".
    std::string write(const std::string &directory, const FreeSpace &free, bool terminal,
                      const std::function<bool(std::string_view)> &out) const;

  private:
    struct Entry {
        std::uintmax_t size;
        const char *name;     // in the pool, not ended by a null
        std::uint16_t length; // a name in a folder is at most a few hundred bytes
        std::int32_t year;
        std::uint8_t month, day, hour, minute;
    };
    const char *keep(std::string_view name);

    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<char[]>> pool_;       // the names, one block after another
    char *pool_next_ = nullptr, *pool_end_ = nullptr; // the last block's room
    int widest_ = 0;                                  // in columns
};

// 1234567 as "1,234,567".
std::string with_commas(std::uintmax_t number);

} // namespace dos
