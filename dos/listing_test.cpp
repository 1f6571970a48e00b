// The built-in dir's matching and the layout of its listing.
#include "listing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>

namespace {

using dos::FreeSpace;
using dos::Stamp;

struct MatchCase {
    const char *name;
    const char *pattern, *file;
    bool matches;
};

const MatchCase match_cases[] = {
    {"star_dot_txt", "*.txt", "a.txt", true},
    {"any_case_of_the_name", "*.txt", "A.TXT", true},
    {"any_case_of_the_pattern", "*.TXT", "notes.Txt", true},
    {"two_dots", "*.txt", "a.b.txt", true},
    {"txt_then_more", "*.txt", "a.txt.bak", false},
    {"no_dot", "*.txt", "txt", false},
    {"dot_first", "*.txt", ".txt", true},
    {"longer_extension", "*.txt", "a.txtx", false},
    {"question_mark_one_letter", "?.txt", "a.txt", true},
    {"question_mark_not_two", "?.txt", "ab.txt", false},
    {"question_mark_not_none", "?.txt", ".txt", false},
    {"stars_between", "a*b*c", "aXbYbZc", true},
    {"stars_between_then_no_c", "a*b*c", "aXbYbZ", false},
    {"star_alone", "*", "anything.at.all", true},
    {"star_dot_star_without_a_dot", "*.*", "README", true},
    {"star_dot_star", "*.*", "a.b", true},
    {"name_dot_star_without_a_dot", "readme.*", "README", true},
    {"star_dot_without_a_dot", "*.", "README", true},
    {"star_dot_not_with_one", "*.", "a.txt", false},
    {"whole_name_any_case", "temp.txt", "TEMP.TXT", true},
    {"whole_name_not_longer", "temp.txt", "temp.txt2", false},
    {"empty_pattern", "", "a", false},
    {"star_takes_nothing", "a*", "a", true},
    {"star_dot_star_ending_in_a_dot", "*.*", "name.", true},
    {"star_any_case_first_letter", "z*", "Zoo.txt", true},
    {"bracket_is_a_letter_alone", "[x", "{x", false}, // letters alone
    {"at_sign_is_a_letter_alone", "@x", "`x", false},
    {"star_takes_nothing_before_it", "ab*bc", "abc",
     false},                                          // a star takes nothing that came before it
    {"star_in_a_name_is_a_letter", "*?", "a*", true}, // a star in a name is a letter like any other
};

class DosMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(DosMatch, AsDosMatchedNames) {
    EXPECT_EQ(dos::dos_match(GetParam().pattern, GetParam().file), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Listing, DosMatch, testing::ValuesIn(match_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WithCommas, Table) {
    EXPECT_EQ(dos::with_commas(0), "0");
    EXPECT_EQ(dos::with_commas(999), "999");
    EXPECT_EQ(dos::with_commas(1000), "1,000");
    EXPECT_EQ(dos::with_commas(123456), "123,456");
    EXPECT_EQ(dos::with_commas(1234567), "1,234,567");
    EXPECT_EQ(dos::with_commas(18446744073709551615u), "18,446,744,073,709,551,615");
}

struct File {
    std::string name;
    std::uintmax_t size = 1;
    Stamp when = {2024, 1, 31, 9, 5};
};

struct Listed {
    std::string text, note;
    int pieces = 0;
};

Listed listed(const std::vector<File> &files, FreeSpace free = {0, 0}, bool terminal = false,
              const std::string &directory = "/w") {
    dos::DirListing listing;
    for (const File &file : files)
        listing.add(file.name, file.size, file.when);
    listing.sort();
    Listed out;
    out.note = listing.write(directory, free, terminal, [&out](std::string_view piece) {
        out.text += piece;
        ++out.pieces;
        return true;
    });
    return out;
}

TEST(DirListing, LaysOutSortedEntriesAndTotals) {
    std::vector<File> files = {
        {"notes.txt", 1234, {2024, 1, 31, 9, 5}},
        {"B.TXT", 0, {2030, 10, 10, 0, 0}},
        {"seventeen-ch.text", 17, {1999, 12, 3, 23, 59}},
    };
    const std::string head = "\n"
                             " Directory of /home/user/work\n"
                             "\n"
                             "B.TXT                          0  10-10-2030  00:00\n"
                             "notes.txt                  1,234  01-31-2024  09:05\n"
                             "seventeen-ch.text             17  12-03-1999  23:59\n"
                             "        3 file(s)          1,251 bytes\n";
    Listed with = listed(files, {1234567890, 0}, false, "/home/user/work");
    EXPECT_EQ(with.text, head + "                   1,234,567,890 bytes free\n");
    EXPECT_EQ(with.note, "");
}

// No figure for the free space: no line for it, rather than a 0, and the
// system's reason on standard error.
TEST(DirListing, WithoutAFigureForTheBytesFreeSaysWhy) {
    for (int why : {EACCES, ENOSYS}) {
        Listed without = listed({{"a.txt"}}, {std::nullopt, why});
        EXPECT_EQ(without.text, "\n"
                                " Directory of /w\n"
                                "\n"
                                "a.txt                          1  01-31-2024  09:05\n"
                                "        1 file(s)              1 bytes\n");
        EXPECT_EQ(without.note, std::string("Bytes free unknown - ") + std::strerror(why));
    }
    EXPECT_EQ(listed({{"a.txt"}}, {std::nullopt, EACCES}).note,
              "Bytes free unknown - Permission denied");
}

TEST(DirListing, SortsWithoutRegardToCaseFromAToZ) {
    // Folded, Apple2 comes after _notes and Zoo after apple; unfolded, both
    // would come first. Names alike but for case keep one fixed order, and a
    // name comes before a longer one it begins.
    std::vector<File> files;
    for (const char *name : {"Zoo.txt", "b.txt", "apple.txt", "_notes.txt", "Apple2.txt", "B.txt",
                             "b.tx", "\xC3\xA9.txt"})
        files.push_back({name});
    EXPECT_EQ(listed(files).text, "\n"
                                  " Directory of /w\n"
                                  "\n"
                                  "_notes.txt                     1  01-31-2024  09:05\n"
                                  "apple.txt                      1  01-31-2024  09:05\n"
                                  "Apple2.txt                     1  01-31-2024  09:05\n"
                                  "b.tx                           1  01-31-2024  09:05\n"
                                  "B.txt                          1  01-31-2024  09:05\n"
                                  "b.txt                          1  01-31-2024  09:05\n"
                                  "Zoo.txt                        1  01-31-2024  09:05\n"
                                  "\xC3\xA9.txt                          1  01-31-2024  09:05\n"
                                  "        8 file(s)              8 bytes\n"
                                  "                               0 bytes free\n");
}

// DOS's names fitted their column of 17; a longer name widens the column for
// every line, and the totals move with the sizes, until a line fills 80
// columns. A name longer still pushes the rest of its own line along.
TEST(DirListing, TheNamesColumnIsAsWideAsTheLongestNameUpTo46) {
    const std::string seventeen = "seventeen-ch.text", eighteen = "eighteen-char.text";
    const std::string name46 = std::string(42, 'm') + ".txt",
                      name47 = std::string(43, 'n') + ".txt";
    EXPECT_EQ(listed({{seventeen, 17}, {eighteen, 18}}).text,
              "\n"
              " Directory of /w\n"
              "\n"
              "eighteen-char.text             18  01-31-2024  09:05\n"
              "seventeen-ch.text              17  01-31-2024  09:05\n"
              "         2 file(s)             35 bytes\n"
              "                                0 bytes free\n");
    // A line of 80: the name's 46, then the size's 1 + 14, then the date's 19.
    // The longer name has no room to spare, and pushes its line one along.
    auto wide = [](const std::string &longest) {
        return std::string("\n Directory of /w\n\na.txt") + std::string(41 + 14, ' ') + "7" +
               "  01-31-2024  09:05\n" + longest + std::string(10, ' ') +
               "1,234  01-31-2024  09:05\n" + std::string(37, ' ') +
               "2 file(s)          1,241 bytes\n" + std::string(60, ' ') + "0 bytes free\n";
    };
    EXPECT_EQ(listed({{"a.txt", 7}, {name46, 1234}}).text, wide(name46));
    EXPECT_EQ(listed({{"a.txt", 7}, {name47, 1234}}).text, wide(name47));
}

// The column is as wide as the names show, not as long as their bytes: the
// widest name here takes 16 columns in 22 bytes, so the column keeps its 17
// and every size stands in it, to a terminal and to a file alike.
TEST(DirListing, TheNamesColumnCountsColumnsNotBytes) {
    const std::string database = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\xE3\x83\x99\xE3\x83\xBC"
                                 "\xE3\x82\xB9.txt"; // データベース.txt
    for (bool terminal : {true, false})
        EXPECT_EQ(listed({{database, 9}, {"a.txt", 7}}, {0, 0}, terminal).text,
                  "\n"
                  " Directory of /w\n"
                  "\n"
                  "a.txt                          7  01-31-2024  09:05\n" +
                      database +
                      "               9  01-31-2024  09:05\n"
                      "        2 file(s)             16 bytes\n"
                      "                               0 bytes free\n")
            << (terminal ? "terminal" : "file");
}

// On a terminal a name shows each character that does not print as `?`, and
// takes the columns it shows in; to a file or a pipe it goes as it is, in
// the same columns.
struct ShownCase {
    const char *name;
    std::string file, shown;
    int columns;
};

const ShownCase shown_cases[] = {
    {"title", "\x1B]0;own\x07.t", "?]0;own?.t", 10},
    {"clear", "\x1B[2J.t", "?[2J.t", 6},
    {"line_feed_and_cr", "a\nb\rc.t", "a?b?c.t", 7},
    {"tab_and_c0", std::string("a\tb\x01\x1F", 5) + ".t", "a?b??.t", 7},
    {"del", "a\x7F.t", "a?.t", 4},
    {"c1_csi_in_utf8", "\xC2\x9B\x32J.t", "?2J.t", 5}, // CSI 2 J: clear the screen
    {"c1_first_and_last", "\xC2\x80\xC2\x9F.t", "??.t", 4},
    {"two_bytes_at_the_top", "\xDF\xBF.t", "\xDF\xBF.t", 3},  // U+07FF
    {"three_bytes_at_each_end", "\xE0\xA4\x85\xEF\xBF\xBD.t", // U+0905, U+FFFD
     "\xE0\xA4\x85\xEF\xBF\xBD.t", 4},
    {"four_bytes_at_the_top", "\xF4\x8F\xBF\xBD.t", "\xF4\x8F\xBF\xBD.t", 3}, // U+10FFFD
    {"first_of_a_wide_block", "\xE1\x84\x80.t", "\xE1\x84\x80.t", 4},         // U+1100
    {"latin_letters", "\xC3\xA9t\xC3\xA9.t", "\xC3\xA9t\xC3\xA9.t", 5},
    {"japanese", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.t", // データ
     "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.t", 8},
    {"combining_accents", "e\xCC\x80\xCD\xAF.t", "e\xCC\x80\xCD\xAF.t", 3}, // the first and last
    {"hangul_jamo", "\xE1\x84\x80\xE1\x85\x9F.t", "\xE1\x84\x80\xE1\x85\x9F.t", 6},
    {"greek_and_euro", "\xCE\xB1\xCE\xB2\xE2\x82\xAC.t", "\xCE\xB1\xCE\xB2\xE2\x82\xAC.t", 5},
    {"emoji_beyond_ffff", "\xF0\x9F\x8D\x8E.t", "\xF0\x9F\x8D\x8E.t", 4},
    {"no_ascii_at_all", "\xC3\xA9", "\xC3\xA9", 1},
    {"controls_alone", "\x1B\x07", "??", 2},
    {"invalid_byte", "\xFF.t", "?.t", 3},
    {"raw_8_bit_csi", "\x9B\x32J.t", "?2J.t", 5},
    {"stray_continuation", "\x80\xBF.t", "??.t", 4},
    {"cut_short", "\xE3\x83.t", "??.t", 4},
    {"overlong", "\xC0\xAF\xE0\x80\xAF.t", "?????.t", 7},
    {"overlong_in_four_bytes", "\xF0\x8F\xBF\xBF.t", "????.t", 6},
    {"no_lead_before_continuations", "\xC1\x80\x80\x80.t", "????.t", 6},
    {"surrogate", "\xED\xA0\x80.t", "???.t", 5},
    {"past_10ffff", "\xF4\x90\x80\x80.t", "????.t", 6},
    {"overlong_of_two", "\xC1\xBF.t", "??.t", 4},
    {"overlong_of_four", "\xF0\x8F\xBF\xBF.t", "????.t", 6},
    {"lead_past_f4", "\xF5\x80\x80\x80.t", "????.t", 6},
    {"no_continuation", "\xC3(.t", "?(.t", 4},
    // The first and last character of each length, and the last before
    // the surrogates: letters all, one column each.
    {"first_of_two", "\xC2\xA0.t", "\xC2\xA0.t", 3}, // the no-break space
    {"last_of_two", "\xDF\xBF.t", "\xDF\xBF.t", 3},
    {"first_of_three", "\xE0\xA0\x80.t", "\xE0\xA0\x80.t", 3},
    {"before_the_surrogates", "\xED\x9F\xBF.t", "\xED\x9F\xBF.t", 3},
    {"first_of_four", "\xF0\x90\x80\x80.t", "\xF0\x90\x80\x80.t", 3},
    {"last_of_four", "\xF4\x8F\xBF\xBF.t", "\xF4\x8F\xBF\xBF.t", 3},
    {"a_letter_last", "t.\xC3\xA9", "t.\xC3\xA9", 3},
    {"space_and_tilde_beside_a_letter", "a b~\xC3\xA9", "a b~\xC3\xA9", 5},
    // What would reorder the line or break it: the line and paragraph
    // separators, the bidi embeddings and overrides (U+202A-202E) and
    // isolates (U+2066-2069); beside them, characters shown as they are.
    {"before_the_separators", "\xE2\x80\xA7.t", "\xE2\x80\xA7.t", 3}, // U+2027
    {"line_separator", "a\xE2\x80\xA8z.t", "a?z.t", 5},
    {"paragraph_separator", "a\xE2\x80\xA9z.t", "a?z.t", 5},
    {"first_embedding", "\xE2\x80\xAA.t", "?.t", 3},
    {"right_to_left_override", "evil\xE2\x80\xAEtxt.exe.t", "evil?txt.exe.t", 14},
    {"after_the_overrides", "\xE2\x80\xAF.t", "\xE2\x80\xAF.t", 3}, // U+202F
    {"before_the_isolates", "\xE2\x81\xA5.t", "\xE2\x81\xA5.t", 3}, // U+2065
    {"first_isolate", "\xE2\x81\xA6.t", "?.t", 3},
    {"pop_directional_isolate", "\xE2\x81\xA9.t", "?.t", 3},
    {"after_the_isolates", "\xE2\x81\xAA.t", "\xE2\x81\xAA.t", 2}, // U+206A: no column
    // Widths from the Unicode data, beyond any block kept by hand.
    {"rocket", "\xF0\x9F\x9A\x80.t", "\xF0\x9F\x9A\x80.t", 4},
    {"ankle_sandal", "\xF0\x9F\xA9\xB0.t", "\xF0\x9F\xA9\xB0.t", 4},
    {"watch", "\xE2\x8C\x9A.t", "\xE2\x8C\x9A.t", 4},
    {"zero_width_space", "a\xE2\x80\x8Bz.t", "a\xE2\x80\x8Bz.t", 4},
    {"byte_order_mark", "\xEF\xBB\xBF.t", "\xEF\xBB\xBF.t", 2},
    {"language_tag", "\xF3\xA0\x80\x81.t", "\xF3\xA0\x80\x81.t", 2},
};

class ListedName : public testing::TestWithParam<ShownCase> {};

TEST_P(ListedName, ShowsItsControlsAsQuestionMarksOnATerminal) {
    const ShownCase &c = GetParam();
    const std::string widest(20, 'w'); // sets the column's width
    const std::string tail = "              1  01-31-2024  09:05\n";
    const std::string padding(static_cast<std::size_t>(20 - c.columns), ' ');
    std::string on_terminal = listed({{c.file}, {widest}}, {0, 0}, true).text;
    EXPECT_NE(on_terminal.find("\n" + c.shown + padding + tail), std::string::npos) << on_terminal;
    std::string to_file = listed({{c.file}, {widest}}, {0, 0}, false).text;
    EXPECT_NE(to_file.find("\n" + c.file + padding + tail), std::string::npos) << to_file;
}

INSTANTIATE_TEST_SUITE_P(Listing, ListedName, testing::ValuesIn(shown_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DirListing, ACharacterCutShortAndTheFolderShowAsQuestionMarksOnATerminal) {
    // A character cut short by the end of its name stays so, whatever name
    // comes next.
    const std::string cut = "a.t\xC3", next = std::string("\xA9") + "b.t";
    std::string both = listed({{cut}, {next}}, {0, 0}, true).text;
    EXPECT_NE(both.find("\na.t? "), std::string::npos) << both;
    EXPECT_NE(both.find("\n?b.t "), std::string::npos) << both;
    // The folder's name too.
    auto head = [](const std::string &text) { return text.substr(0, text.find("\n\n")); };
    EXPECT_EQ(head(listed({{"a.t"}}, {0, 0}, true, "/w/\x1B]0;own\x07").text),
              "\n Directory of /w/?]0;own?");
    EXPECT_EQ(head(listed({{"a.t"}}, {0, 0}, false, "/w/\x1B]0;own\x07").text),
              "\n Directory of /w/\x1B]0;own\x07");
}

// A long listing comes in pieces, every line once and in order.
TEST(DirListing, ALongListingComesWholeInPieces) {
    std::vector<File> files;
    std::string lines;
    for (int i = 0; i < 5000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        files.push_back({name, static_cast<std::uintmax_t>(i)});
        char line[80];
        std::snprintf(line, sizeof line, "%-17s %14s  01-31-2024  09:05\n", name,
                      dos::with_commas(static_cast<std::uintmax_t>(i)).c_str());
        lines += line;
    }
    Listed all = listed(files);
    // 64 KiB at a time: neither a write for every line nor one for the whole.
    EXPECT_GT(all.pieces, 2);
    EXPECT_LE(all.pieces, static_cast<int>(all.text.size() / (64 * 1024)) + 1);
    EXPECT_EQ(all.text, "\n Directory of /w\n\n" + lines +
                            "     5000 file(s)     12,497,500 bytes\n"
                            "                               0 bytes free\n");

    // A reader that refuses a piece (a pager that has quit, a full disk) is
    // handed nothing more: each line it was offered once, in order, and
    // neither the piece it refused nor the totals again.
    dos::DirListing listing;
    for (const File &file : files)
        listing.add(file.name, file.size, file.when);
    for (int taken = 0; taken < 2; ++taken) {
        std::string offered, after_refusal;
        int left = taken;
        listing.write("/w", {0, 0}, false, [&](std::string_view piece) {
            (left < 0 ? after_refusal : offered) += piece;
            return left-- > 0;
        });
        // Compared by hand: a listing of megabytes is no message.
        EXPECT_TRUE(all.text.compare(0, offered.size(), offered) == 0)
            << taken << " taken: the " << offered.size()
            << " bytes offered are not the listing's first";
        EXPECT_GT(offered.size(), taken * 64 * 1024u) << taken << " taken";
        EXPECT_TRUE(after_refusal.empty())
            << taken << " taken: " << after_refusal.size() << " bytes offered after the refusal";
    }
}

} // namespace
