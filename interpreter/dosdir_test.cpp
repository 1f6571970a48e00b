// The built-in dir's matching and the layout of its listing.
#include "dosdir.h"

#include <gtest/gtest.h>

namespace {

using interpreter::DirEntry;

// Each row gives a pattern, a name and the expected answer. The rows for README reach the retries
// in dos_match: readme.* is cut to readme, and *. to a lone star. The row with *. and a.txt shows
// why the retry needs a name without a dot, since the lone star would accept it.
TEST(DosMatch, Table) {
    struct Case {
        const char *pattern, *name;
        bool matches;
    } cases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.TXT", "notes.Txt", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "txt", false},
        {"*.txt", ".txt", true},
        {"*.txt", "a.txtx", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*", "anything.at.all", true},
        {"*.*", "README", true},
        {"*.*", "a.b", true},
        {"readme.*", "README", true},
        {"*.", "README", true},
        {"*.", "a.txt", false},
        {"temp.txt", "TEMP.TXT", true},
        {"temp.txt", "temp.txt2", false},
        {"", "a", false},
        {"a*", "a", true},
        {"*.*", "name.", true},
        {"z*", "Zoo.txt", true},
        {"[x", "{x", false}, // letters alone
        {"@x", "`x", false},
        {"ab*bc", "abc", false}, // a star takes nothing that came before it
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the message names
    // the pair that failed.
    for (const Case &c : cases)
        EXPECT_EQ(interpreter::dos_match(c.pattern, c.name), c.matches)
            << c.pattern << " against " << c.name;
}

// 999 and 1000 lie on either side of the first comma. 123456 has a digit count divisible by three,
// where a comma must not come before the first digit.
TEST(WithCommas, Table) {
    EXPECT_EQ(interpreter::with_commas(0), "0");
    EXPECT_EQ(interpreter::with_commas(999), "999");
    EXPECT_EQ(interpreter::with_commas(1000), "1,000");
    EXPECT_EQ(interpreter::with_commas(123456), "123,456");
    EXPECT_EQ(interpreter::with_commas(1234567), "1,234,567");
    // The largest 64-bit value, 26 characters with its commas.
    EXPECT_EQ(interpreter::with_commas(18446744073709551615u), "18,446,744,073,709,551,615");
}

// The entries are given out of order, with single-digit months, days, hours and minutes to show
// the zero padding, an empty file, and a name of 33 characters that pushes its size to the right.
TEST(DirListing, LaysOutSortedEntriesAndTotals) {
    std::vector<DirEntry> entries = {
        {"notes.txt", 1234, 2024, 1, 31, 9, 5},
        {"a-name-longer-than-its-column.txt", 7, 1999, 12, 3, 23, 59},
        {"B.TXT", 0, 2030, 10, 10, 0, 0},
    };
    // The total is 1234 + 7 + 0 = 1,241. The last line is kept out of this string so that both
    // expectations below can share it.
    const std::string listed =
        "\n"
        " Directory of /home/user/work\n"
        "\n"
        "a-name-longer-than-its-column.txt              7  12-03-1999  23:59\n"
        "B.TXT                          0  10-10-2030  00:00\n"
        "notes.txt                  1,234  01-31-2024  09:05\n"
        "        3 file(s)          1,241 bytes\n";
    EXPECT_EQ(interpreter::dir_listing("/home/user/work", entries, 1234567890),
              listed + "                   1,234,567,890 bytes free\n");
    // No figure for the free space: no line for it, rather than a 0.
    EXPECT_EQ(interpreter::dir_listing("/home/user/work", entries, std::nullopt), listed);
}

TEST(DirListing, SortsWithoutRegardToCaseFromAToZ) {
    // Folded, Apple2 comes after _notes and Zoo after apple; unfolded, both
    // would come first. Names alike but for case keep one fixed order.
    std::vector<DirEntry> entries;
    // B.txt follows b.txt here but must come before it in the listing, because the tie is settled
    // by bytes and B is the smaller one. apple.txt comes before Apple2.txt because a dot sorts
    // below the digit 2.
    for (const char *name : {"Zoo.txt", "b.txt", "apple.txt", "_notes.txt", "Apple2.txt", "B.txt"})
        entries.push_back({name, 1, 2024, 1, 31, 9, 5});
    // A free space of 0 is a known figure and gets its line; only an absent one drops it.
    EXPECT_EQ(interpreter::dir_listing("/w", entries, 0),
              "\n"
              " Directory of /w\n"
              "\n"
              "_notes.txt                     1  01-31-2024  09:05\n"
              "apple.txt                      1  01-31-2024  09:05\n"
              "Apple2.txt                     1  01-31-2024  09:05\n"
              "B.txt                          1  01-31-2024  09:05\n"
              "b.txt                          1  01-31-2024  09:05\n"
              "Zoo.txt                        1  01-31-2024  09:05\n"
              "        6 file(s)              6 bytes\n"
              "                               0 bytes free\n");
}

// The names have 16, 17 and 18 characters, one on each side of the padding width and one exactly
// on it. The first two end their sizes in column 32, while the third has no padding to give up and
// moves its size, date and time one column to the right.
TEST(DirListing, NamesUpToSeventeenCharactersKeepTheSizeColumn) {
    std::vector<DirEntry> entries = {
        {"sixteen-char.txt", 16, 2024, 1, 31, 9, 5},
        {"seventeen-ch.text", 17, 2024, 1, 31, 9, 5},
        {"eighteen-char.text", 18, 2024, 1, 31, 9, 5},
    };
    EXPECT_EQ(interpreter::dir_listing("/w", entries, 0),
              "\n"
              " Directory of /w\n"
              "\n"
              "eighteen-char.text             18  01-31-2024  09:05\n"
              "seventeen-ch.text             17  01-31-2024  09:05\n"
              "sixteen-char.txt              16  01-31-2024  09:05\n"
              "        3 file(s)             51 bytes\n"
              "                               0 bytes free\n");
}

} // namespace
