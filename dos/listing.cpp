/*
 * Matches file names against DOS patterns and lays out a folder's listing as text, without
 * touching the file system. Each added name is copied into a pool block that stays where it is, so
 * sorting moves only small entries that point to their names. Adding also tracks the widest name,
 * from which writing takes the column's width. Writing follows the entries' present order, so they
 * must be sorted first, and hands the text on in pieces until the receiver refuses one.
 */
#include "listing.h"
#include "fold.h"
#include "shown.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace dos {

namespace {

// Plain wildcard matching; on a mismatch the last `*` takes one more character.
bool glob(std::string_view pattern, std::string_view name) {
    std::string_view::size_type p = 0, n = 0;
    std::string_view::size_type star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star takes nothing at first: the pattern moves past it while the name stays put,
            // and `resume` marks where its run would end.
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // For "a*b*c" only the latest star is retried: what an earlier one took was already
            // enough to reach it.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over can take nothing: "a*" matches "a" because its star is skipped here.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool dos_match(std::string_view pattern, std::string_view name) {
    if (glob(pattern, name))
        return true;
    bool no_dot = name.find('.') == std::string_view::npos;
    std::string_view::size_type n = pattern.size();
    // "readme.*" is tried again as "readme", and "*.*" as "*", so README matches both.
    if (no_dot && n >= 2 && pattern.substr(n - 2) == ".*")
        return glob(pattern.substr(0, n - 2), name);
    if (no_dot && n >= 1 && pattern[n - 1] == '.')
        return glob(pattern.substr(0, n - 1), name);
    return false;
}

std::string with_commas(std::uintmax_t number) {
    std::string digits = std::to_string(number);
    std::string out;
    for (std::string::size_type i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets its commas before the 2, with six left,
        // and before the 5, with three left.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// --- the listing --------------------------------------------------------

namespace {

// Printable ASCII only: shown as it is, a column a byte.
bool plain(std::string_view name) {
    for (char c : name)
        if (c < 0x20 || c > 0x7E) // past 0x7F: above 0x7E, or below 0 where char is signed
            return false;
    return true;
}

int columns(std::string_view name) {
    if (plain(name))
        return static_cast<int>(name.size());
    int total = 0;
    // Measured as a terminal would show it, even for a file or a pipe, so that the layout is the
    // same in both.
    text::each_shown(name, [&total](std::string_view, int width) { total += width; });
    return total;
}

void append_name(std::string &out, std::string_view name, bool terminal) {
    if (!terminal || plain(name))
        out += name;
    else
        text::each_shown(name, [&out](std::string_view shown, int) { out += shown; });
}

// By the bytes of their lower-case forms, a shorter name before the longer
// one it begins; names alike but for case by their own bytes.
bool comes_before(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Unsigned, so that the bytes of UTF-8 letters sort after ASCII also where char is signed.
        auto x = static_cast<unsigned char>(fold(a[i])), y = static_cast<unsigned char>(fold(b[i]));
        if (x != y)
            return x < y;
    }
    // Telling B.txt from b.txt gives them a fixed order, which std::sort would not keep for equal
    // entries.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

const int name_column = 17, widest_column = 46;

// The pool's blocks double from the first to the largest: a short listing
// takes no more memory than its names, a long one few blocks.
const std::size_t first_block = 512, largest_block = 64 * 1024, piece = 64 * 1024;

} // namespace

const char *DirListing::keep(std::string_view name) {
    if (name.size() > static_cast<std::size_t>(pool_end_ - pool_next_)) {
        // Half the first block stands in for a last one when the pool is empty, so doubling gives
        // 512, then 1,024, and so on up to 64 KiB. A name larger than that gets a block of its own
        // size.
        std::size_t last = pool_.empty() ? first_block / 2 : pool_end_ - pool_.back().get();
        std::size_t size = std::max(std::min(2 * last, largest_block), name.size());
        // Growing the vector moves the owning pointers, not the blocks, so names handed out
        // earlier stay valid.
        pool_.emplace_back(new char[size]);
        pool_next_ = pool_.back().get();
        pool_end_ = pool_next_ + size;
    }
    char *at = pool_next_;
    pool_next_ = std::copy(name.begin(), name.end(), at);
    return at;
}

void DirListing::add(std::string_view name, std::uintmax_t size, const Stamp &when) {
    // The length is kept in 16 bits, so a name must be shorter than 65,536 bytes.
    entries_.push_back({size, keep(name), static_cast<std::uint16_t>(name.size()), when.year,
                        static_cast<std::uint8_t>(when.month), static_cast<std::uint8_t>(when.day),
                        static_cast<std::uint8_t>(when.hour),
                        static_cast<std::uint8_t>(when.minute)});
    widest_ = std::max(widest_, columns(name));
}

bool DirListing::empty() const {
    return entries_.empty();
}

void DirListing::sort() {
    std::sort(entries_.begin(), entries_.end(), [](const Entry &a, const Entry &b) {
        return comes_before({a.name, a.length}, {b.name, b.length});
    });
}

std::string DirListing::write(const std::string &directory, const FreeSpace &free, bool terminal,
                              const std::function<bool(std::string_view)> &out) const {
    const int width = std::clamp(widest_, name_column, widest_column);
    const int extra = width - name_column; // the totals stay under the sizes
    const std::string note =
        free.bytes ? "" : std::string("Bytes free unknown - ") + std::strerror(free.why);
    std::string text = "\n Directory of ";
    append_name(text, directory, terminal);
    text += "\n\n";
    char line[128];
    std::uintmax_t total = 0;
    for (const Entry &entry : entries_) {
        std::string_view name(entry.name, entry.length);
        append_name(text, name, terminal);
        // A name wider than the column would give a negative count, which as a size would be
        // enormous; it gets no padding instead.
        text.append(static_cast<std::size_t>(std::max(0, width - columns(name))), ' ');
        std::snprintf(line, sizeof line, " %14s  %02d-%02d-%04d  %02d:%02d\n",
                      with_commas(entry.size).c_str(), entry.month, entry.day, entry.year,
                      entry.hour, entry.minute);
        text += line;
        total += entry.size;
        // A reader that refused a piece would not read the rest either, nor
        // the piece again.
        if (text.size() >= piece) {
            if (!out(text))
                return note;
            text.clear();
        }
    }
    // Unwidened, 9 for the count, 9 for " file(s) " and 14 for the total end at column 32, as do a
    // row's 17 + 1 + 14; the free bytes below are set to the same 32.
    std::snprintf(line, sizeof line, "%*zu file(s) %14s bytes\n", 9 + extra, entries_.size(),
                  with_commas(total).c_str());
    text += line;
    if (free.bytes) {
        std::snprintf(line, sizeof line, "%*s bytes free\n", 32 + extra,
                      with_commas(*free.bytes).c_str());
        text += line;
    }
    // The answer no longer matters, as nothing follows this piece.
    out(text);
    return note;
}

} // namespace dos
