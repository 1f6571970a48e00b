/*
 * Matches names against DOS wildcard patterns and builds the text of a directory listing, keeping
 * no state between calls. dos_match tries the pattern as written, then a trimmed one for a name
 * without a dot. dir_listing sorts its own copy of the entries and adds up the sizes while it
 * formats the rows. Matching and sorting share one case folding.
 */
#include "dosdir.h"

#include <algorithm>
#include <cstdio>

namespace interpreter {

namespace {

// Bytes outside A to Z pass unchanged, so accented letters in UTF-8 stay case-sensitive.
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), fold);
    return out;
}

// Plain wildcard matching; on a mismatch the last `*` takes one more character.
bool glob(std::string_view pattern, std::string_view name) {
    std::string_view::size_type p = 0, n = 0;
    std::string_view::size_type star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // Only the latest star is retried. With *.txt on a.b.txt, the try at the first dot
            // fails at b, and resume moves on until the second dot fits.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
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
    // The length is tested first: n - 2 would wrap on a shorter pattern and substr would throw.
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
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string dir_listing(const std::string &directory, std::vector<DirEntry> entries,
                        std::optional<std::uintmax_t> bytes_free) {
    std::sort(entries.begin(), entries.end(), [](const DirEntry &a, const DirEntry &b) {
        std::string fa = folded(a.name), fb = folded(b.name);
        // Names equal but for case fall back to byte order, so the input order never shows.
        return fa != fb ? fa < fb : a.name < b.name;
    });

    std::string out = "\n Directory of " + directory + "\n\n";
    char line[128];
    std::uintmax_t total = 0;
    for (const DirEntry &entry : entries) {
        // The size ends in column 32 (17 + 1 + 14), as do both figures below the rows. The name
        // stays out of the fixed buffer, so its length cannot truncate the row.
        std::snprintf(line, sizeof line, " %14s  %02d-%02d-%04d  %02d:%02d\n",
                      with_commas(entry.size).c_str(), entry.month, entry.day, entry.year,
                      entry.hour, entry.minute);
        std::string name = entry.name;
        if (name.size() < 17)
            name.append(17 - name.size(), ' ');
        out += name + line;
        total += entry.size;
    }
    std::snprintf(line, sizeof line, "%9zu file(s) %14s bytes\n", entries.size(),
                  with_commas(total).c_str());
    out += line;
    if (bytes_free) {
        std::snprintf(line, sizeof line, "%32s bytes free\n", with_commas(*bytes_free).c_str());
        out += line;
    }
    return out;
}

} // namespace interpreter
