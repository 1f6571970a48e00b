#include "encodings.h"
#include "orderform.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using orderform::Buffer;
using orderform::Operation;
using namespace encodings;

namespace {

// The template with DOS line ends, each line being 30 characters and two more for its end.
std::string blank_form() {
    std::string form;
    for (const char *line : orderform::template_lines)
        form += std::string(line) + "\r\n";
    return form;
}

// What the form runner ends up with: nullopt where the form had no line left.
struct Order {
    // An empty string is a line with nothing on it, while nullopt is a form that had ended; the
    // tables tell the two apart.
    std::optional<std::string> cmd, filename, keyword, keyword2;
    Operation op = Operation::none;
};

Order read_order(const std::string &bytes) {
    orderform::Reader reader(bytes);
    Buffer buf = {}, cmd = {}, filename = {}, keyword = {}, keyword2 = {};
    Order order;
    if (orderform::header_skip(reader, buf, cmd))
        order.cmd = cmd;
    if (orderform::field_read(reader, filename))
        order.filename = filename;
    if (orderform::field_read(reader, keyword))
        order.keyword = keyword;
    if (orderform::field_read(reader, keyword2))
        order.keyword2 = keyword2;
    order.op = orderform::operation(cmd);
    return order;
}

// One form and what it must give. The name also becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct Case {
    const char *name;
    std::string form;
    std::optional<std::string> cmd, filename, keyword, keyword2;
    Operation op;
};

const std::string s30(30, ' ');
// The change from x to y in x60 falls where a piece is full, after 49 characters, so a split at
// any other place shows in the values.
const std::string x48(48, 'x'), x49(49, 'x'), x60 = std::string(49, 'x') + "yyyyyyyyyyy";
const auto none = std::nullopt;

// Repeats a whole string, as the characters used here take several bytes and std::string's own
// count repeats a single char. A count of 0 or less gives an empty string.
std::string times(const std::string &s, int n) {
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// A piece counts characters, as DOS counted its one-byte letters: 25 é and
// .txt are 29 characters in 54 bytes.
const std::string e25txt = times("é", 25) + ".txt", e49 = times("é", 49);
// U+0080, U+07FF, U+0800, U+FFFF, U+10000 and U+10FFFF.
const std::string each_end =
    "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
// With the six characters of each_end this makes 49, exactly one piece, so the newline must be
// left for the next read.
const std::string x43(43, 'x');
// Three bytes to a character: a piece of 49 takes 147 bytes, which shows that the limit counts
// characters and not bytes.
const std::string cjk48 = times("日", 48), cjk49 = times("日", 49), cjk11 = times("日", 11);

// Each row gives the form, then operation line, file name, keyword, second keyword and operation.
// In filename_49_leaves_its_newline the name fills its piece, the newline left behind reads as an
// empty keyword, and "k" moves on to the second keyword. In header_of_49_asterisks the same
// leftover becomes an empty operation line, so "EZ" lands in the file name and no operation is
// selected. Strings holding a NUL byte are given their length, as they would end at that byte
// otherwise.
const Case cases[] = {
    {"blank_form", blank_form(), "EZ/TR" + std::string(25, ' '), s30, s30, s30, Operation::ez},
    {"ez_order", "***\r\nEZ\r\ndata.txt\r\napple\r\n", "EZ", "data.txt", "apple", none,
     Operation::ez},
    {"tr_order", "*\r\n**\r\nTR\r\ndata.txt\r\napple\r\npear\r\n***\r\n", "TR", "data.txt", "apple",
     "pear", Operation::tr},
    {"no_header", "TR\nf\nk\nk2\n", "TR", "f", "k", "k2", Operation::tr},
    {"lower_case_ez", "ez\nf\nk\n", "ez", "f", "k", none, Operation::none},
    {"mixed_case_tr", "Tr\nf\nk\nk2\n", "Tr", "f", "k", "k2", Operation::none},
    {"translate", "TRANSLATE\nf\nk\nk2\n", "TRANSLATE", "f", "k", "k2", Operation::tr},
    {"ez_with_suffix", "EZX\nf\nk\n", "EZX", "f", "k", none, Operation::ez},
    {"one_letter", "T\nf\nk\n", "T", "f", "k", none, Operation::none},
    {"e_and_another_letter", "EX\nf\nk\n", "EX", "f", "k", none, Operation::none},
    {"empty_operation_line", "*\n\nf\nk\n", "", "f", "k", none, Operation::none},
    {"spaces_kept", "EZ\n  a b \n\tk\n", "EZ", "  a b ", "\tk", none, Operation::ez},
    {"filename_48", "EZ\n" + x48 + "\nk\n", "EZ", x48, "k", none, Operation::ez},
    {"filename_49_leaves_its_newline", "EZ\n" + x49 + "\nk\n", "EZ", x49, "", "k", Operation::ez},
    {"filename_60_split", "TR\n" + x60 + "\nk\nk2\n", "TR", x49, "yyyyyyyyyyy", "k", Operation::tr},
    {"header_of_49_asterisks", std::string(49, '*') + "\nEZ\nf\nk\n", "", "EZ", "f", "k",
     Operation::none},
    {"header_of_60_asterisks", std::string(60, '*') + "\nEZ\nf\nk\n", "EZ", "f", "k", none,
     Operation::ez},
    {"lone_asterisk_filename", "EZ\n*\nk\n", "EZ", "*", "k", none, Operation::ez},
    {"lf_only", "**\nTR\nf\nk\nk2\n", "TR", "f", "k", "k2", Operation::tr},
    {"cr_only_is_one_line", "EZ\rdata.txt\rapple\r", "EZdata.txtapple", none, none, none,
     Operation::ez},
    {"cr_inside_line", "T\rR\nf\rg\nk\n", "TR", "fg", "k", none, Operation::tr},
    {"ctrl_z_after_keyword", "EZ\nf\nk\n\x1akk\n", "EZ", "f", "k", none, Operation::ez},
    {"ctrl_z_before_keyword", "EZ\nf\n\x1ak\nmore\n", "EZ", "f", none, none, Operation::ez},
    {"ctrl_z_mid_line", "EZ\nfi\x1ale\nk\n", "EZ", "fi", none, none, Operation::ez},
    {"nul_inside_value", std::string("EZ\nda\0ta\nk\n", 11), "EZ", "da", "k", none, Operation::ez},
    {"nul_starts_operation", std::string("\0EZ\nf\nk\n", 8), "", "f", "k", none, Operation::none},
    {"last_line_without_end", "EZ\nf\nk", "EZ", "f", "k", none, Operation::ez},
    {"only_headers", "***\n**\n", none, none, none, none, Operation::none},
    {"empty_file", "", none, none, none, none, Operation::none},
    {"ends_after_operation", "TR\n", "TR", none, none, none, Operation::tr},
    {"accented_name_of_29_characters", "EZ\n" + e25txt + "\nk\n", "EZ", e25txt, "k", none,
     Operation::ez},
    {"accented_49_leaves_its_newline", "EZ\n" + e49 + "\nk\n", "EZ", e49, "", "k", Operation::ez},
    {"cjk_48_whole", "EZ\n" + cjk48 + "\nk\n", "EZ", cjk48, "k", none, Operation::ez},
    {"cjk_60_split", "TR\n" + cjk49 + cjk11 + "\nk\nk2\n", "TR", cjk49, cjk11, "k", Operation::tr},
    {"emoji_49_fill_a_piece", "EZ\n" + times("😀", 49) + "\nk\n", "EZ", times("😀", 49), "", "k",
     Operation::ez},
    {"character_at_the_limit_is_whole", "EZ\n" + x48 + "é\nk\n", "EZ", x48 + "é", "", "k",
     Operation::ez},
    // The smallest and the largest character of each length.
    {"each_length_at_both_ends_counts_one", "EZ\n" + each_end + x43 + "\nk\n", "EZ", each_end + x43,
     "", "k", Operation::ez},
    {"accented_header_of_49", "*" + times("é", 48) + "\nEZ\nf\nk\n", "", "EZ", "f", "k",
     Operation::none},
#ifndef _WIN32 // where forms are bytes; on Windows such a form is DOS text
    {"broken_sequences_count_a_byte_each", "EZ\n\xE6\x97\xC3 \xA9" + std::string(44, 'x') + "\nk\n",
     "EZ", "\xE6\x97\xC3 \xA9" + std::string(44, 'x'), "", "k", Operation::ez},
    {"top_surrogate_counts_a_byte_each", "EZ\n\xED\xBF\xBF" + std::string(46, 'x') + "\nk\n", "EZ",
     "\xED\xBF\xBF" + std::string(46, 'x'), "", "k", Operation::ez},
    {"forbidden_sequences_count_a_byte_each",
     "EZ\n\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xF8" + std::string(39, 'x') + "\nk\n", "EZ",
     "\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xF8" + std::string(39, 'x'), "", "k", Operation::ez},
#endif
};

// GoogleTest finds this by the type of its argument and prints the name on a failure; without it
// the row would be shown as raw bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class ReaderTable : public testing::TestWithParam<Case> {};

// The values are compared with EXPECT so that one failing row shows all its differences, as a
// piece that is split wrongly shifts each value after it.
TEST_P(ReaderTable, ReadsTheValuesTheRunnerUses) {
    const Case &c = GetParam();
    Order got = read_order(c.form);
    EXPECT_EQ(got.cmd, c.cmd);
    EXPECT_EQ(got.filename, c.filename);
    EXPECT_EQ(got.keyword, c.keyword);
    EXPECT_EQ(got.keyword2, c.keyword2);
    EXPECT_EQ(got.op, c.op);
}

// The function at the end names each test after its row instead of a running number.
INSTANTIATE_TEST_SUITE_P(Forms, ReaderTable, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

// --- the form's encoding -----------------------------------------------------

struct EncodingCase {
    // As Case, with the encoding the Reader must settle on and the full text of its trouble, empty
    // when the form converts to its end.
    const char *name;
    std::string form;
    orderform::Encoding encoding;
    std::optional<std::string> cmd, filename, keyword, keyword2;
    std::string trouble;
};

// Holds characters that become one, two, three and four bytes in UTF-8, the last from a surrogate
// pair, and is written below in both byte orders.
const std::u16string order16 = u"*****\r\nTR\r\ncafé.txt\r\nΩmega 日本\r\n😀\r\n";
// The same lengths as e25txt and cjk49 with cjk11, so the UTF-16 rows must split where the UTF-8
// ones do.
const std::u16string e25txt16 = std::u16string(25, u'é') + u".txt", cjk60_16(60, u'日');
const std::string in_part = "; read up to there";
// U+FEC0: the first two bytes of a UTF-8 mark and another third.
const std::string fec0 = "\xEF\xBB\x80";

// The file name of 25 é and .txt as DOS wrote it: 29 bytes, 29 letters.
const std::string dos_e25txt_bytes = std::string(25, '\x82') + ".txt";
#ifdef _WIN32
// The conversion makes each byte 0x82 an é, so the expected name has 54 bytes but still 29
// characters.
const std::string dos_e25txt = e25txt;
#else
// Without a conversion the bytes stay as they are, and each 0x82, valid UTF-8 in no place here,
// counts as one character.
const std::string dos_e25txt = dos_e25txt_bytes;
#endif

#ifdef _WIN32
// The encoding expected of a form that has no mark and is not UTF-8, which depends on dos_text.
const orderform::Encoding dos = orderform::Encoding::dos;
#else
const orderform::Encoding dos = orderform::Encoding::bytes;
#endif

using orderform::Encoding;
// Byte numbers in the messages count from the start of the file, mark included: "EZ\nf\nk" is six
// units behind a mark of two bytes, so the half character after it stands at 2 + 12 = 14. The rows
// with a mark that is wrong in one byte still hold valid UTF-8, so they are plain bytes on Windows
// as well. Where the bad part comes after a Ctrl-Z, no trouble is expected.
const EncodingCase encoding_cases[] = {
    {"plain", "*\r\nTR\r\ndata.txt\r\napple\r\npear\r\n", Encoding::bytes, "TR", "data.txt",
     "apple", "pear", ""},
    {"utf8_without_mark", "TR\ncafé.txt\nΩmega\n😀\n", Encoding::bytes, "TR", "café.txt", "Ωmega",
     "😀", ""},
    {"utf8_mark_is_not_part_of_the_operation_line", utf8_mark + "TR\r\ncafé.txt\r\nk\r\nk2\r\n",
     Encoding::utf8, "TR", "café.txt", "k", "k2", ""},
    {"utf8_mark_before_a_header", utf8_mark + "**Amber\r\nEZ\r\nf\r\nk\r\n", Encoding::utf8, "EZ",
     "f", "k", none, ""},
    {"utf8_mark_needs_all_three_bytes", "\xEE" + utf8_mark.substr(1) + "EZ\nf\nk\n",
     Encoding::bytes, "\xEE" + utf8_mark.substr(1) + "EZ", "f", "k", none, ""},
    {"utf8_mark_needs_its_third_byte", fec0 + "EZ\nf\nk\n", Encoding::bytes, fec0 + "EZ", "f", "k",
     none, ""},
    {"utf8_mark_only_at_the_very_start", "EZ\n" + utf8_mark + "f\nk\n", Encoding::bytes, "EZ",
     utf8_mark + "f", "k", none, ""},
    {"utf16le", utf16(order16, true), Encoding::utf16le, "TR", "café.txt", "Ωmega 日本", "😀", ""},
    {"utf16be", utf16(order16, false), Encoding::utf16be, "TR", "café.txt", "Ωmega 日本", "😀", ""},
    {"utf16_cr_dropped_everywhere", utf16(u"T\rR\nf\rg\rk\n", true), Encoding::utf16le, "TR", "fgk",
     none, none, ""},
    {"utf16_accented_name_of_29_characters", utf16(u"EZ\n" + e25txt16 + u"\nk\n", true),
     Encoding::utf16le, "EZ", e25txt, "k", none, ""},
    {"utf16_cjk_60_split", utf16(u"TR\r\n" + cjk60_16 + u"\r\nk\r\n", false), Encoding::utf16be,
     "TR", cjk49, cjk11, "k", ""},
    {"utf8_mark_accented_49_leaves_its_newline", utf8_mark + "EZ\r\n" + e49 + "\r\nk\r\n",
     Encoding::utf8, "EZ", e49, "", "k", ""},
    {"utf16_ctrl_z_ends_it", utf16(u"EZ\nf\n\x1A\xD800k\n", false), Encoding::utf16be, "EZ", "f",
     none, none, ""},
    {"utf16_odd_length", utf16(u"EZ\nf\nk", true) + "\n", Encoding::utf16le, "EZ", "f", "k", none,
     "not valid UTF-16 at byte 14 (half a character at the end)" + in_part},
    {"utf16_lone_high_surrogate", utf16(u"EZ\nf\xD800x\nk\n", true), Encoding::utf16le, "EZ", "f",
     none, none, "not valid UTF-16 at byte 10 (a lone surrogate)" + in_part},
    {"utf16_lone_low_surrogate", utf16(u"EZ\nf\nk\xDC00\n", false), Encoding::utf16be, "EZ", "f",
     "k", none, "not valid UTF-16 at byte 14 (a lone surrogate)" + in_part},
    {"utf16_high_surrogate_at_the_end", utf16(u"EZ\nf\nk\n\xDBFF", true), Encoding::utf16le, "EZ",
     "f", "k", none, "not valid UTF-16 at byte 16 (a lone surrogate)" + in_part},
    {"utf16_mark_alone", utf16(u"", true), Encoding::utf16le, none, none, none, none, ""},
    {"utf16be_mark_alone", utf16(u"", false), Encoding::utf16be, none, none, none, none, ""},
    {"utf16_lone_surrogate_at_the_top", utf16(u"EZ\nf\nk\xDFFF\n", true), Encoding::utf16le, "EZ",
     "f", "k", none, "not valid UTF-16 at byte 14 (a lone surrogate)" + in_part},
    {"utf16_at_each_length_of_utf8", utf16(u"EZ\n\u0080\u07FF\u0800\uFFFD\U00010000\nk\n", true),
     Encoding::utf16le, "EZ", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD\xF0\x90\x80\x80", "k", none,
     ""},
    {"utf16_beyond_the_first_plane", utf16(u"EZ\n\U00020BB7\U0010FFFD\nk\n", true),
     Encoding::utf16le, "EZ", "\xF0\xA0\xAE\xB7\xF4\x8F\xBF\xBD", "k", none, ""},
    // A form that says it is UTF-8 is read up to its first byte that is not,
    // as a UTF-16 one is; after the first Ctrl-Z nothing is read at all.
    {"utf8_mark_and_a_byte_that_is_not", utf8_mark + "TR\r\ncaf\x82.txt\r\nk\r\n", Encoding::utf8,
     "TR", "caf", none, none, "not valid UTF-8 at byte 10" + in_part},
    {"utf8_mark_and_an_overlong_sequence", utf8_mark + "EZ\nf\xC0\x80\nk\n", Encoding::utf8, "EZ",
     "f", none, none, "not valid UTF-8 at byte 7" + in_part},
    {"utf8_mark_and_a_surrogate", utf8_mark + "EZ\nf\n\xED\xA0\x80\n", Encoding::utf8, "EZ", "f",
     none, none, "not valid UTF-8 at byte 8" + in_part},
    {"utf8_mark_and_a_letter_cut_short", utf8_mark + "EZ\nf\nk\xE6\x97", Encoding::utf8, "EZ", "f",
     "k", none, "not valid UTF-8 at byte 9" + in_part},
    {"utf8_mark_and_a_letter_cut_by_a_line_end", utf8_mark + "EZ\nf\xE6\x97\nk\n", Encoding::utf8,
     "EZ", "f", none, none, "not valid UTF-8 at byte 7" + in_part},
    {"utf8_mark_and_a_bad_byte_after_ctrl_z", utf8_mark + "EZ\nf\nk\n\x1A\xFF", Encoding::utf8,
     "EZ", "f", "k", none, ""},
    {"dos_code_page", "EZ\r\n" + dos_cafe_bytes + "\r\napple\r\n", dos, "EZ", dos_cafe, "apple",
     none, ""},
    {"dos_name_of_29_letters", "EZ\r\n" + dos_e25txt_bytes + "\r\napple\r\n", dos, "EZ", dos_e25txt,
     "apple", none, ""},
};

void PrintTo(const EncodingCase &c, std::ostream *os) {
    *os << c.name;
}

class EncodingTable : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTable, ConvertsOnceThenAppliesTheReadingRules) {
    const EncodingCase &c = GetParam();
    orderform::Reader reader(c.form);
    EXPECT_EQ(reader.encoding(), c.encoding);
    EXPECT_EQ(reader.trouble(), c.trouble) << "known before anything is read";
    Buffer buf = {}, cmd = {}, filename = {}, keyword = {}, keyword2 = {};
    std::optional<std::string> got[4];
    if (orderform::header_skip(reader, buf, cmd))
        got[0] = cmd;
    if (orderform::field_read(reader, filename))
        got[1] = filename;
    if (orderform::field_read(reader, keyword))
        got[2] = keyword;
    if (orderform::field_read(reader, keyword2))
        got[3] = keyword2;
    EXPECT_EQ(got[0], c.cmd);
    EXPECT_EQ(got[1], c.filename);
    EXPECT_EQ(got[2], c.keyword);
    EXPECT_EQ(got[3], c.keyword2);
    char rest[4];
    EXPECT_EQ(reader.get(rest), 0);
    EXPECT_EQ(reader.trouble(), c.trouble);
}

INSTANTIATE_TEST_SUITE_P(Forms, EncodingTable, testing::ValuesIn(encoding_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- where each piece began: the runner's warning of a line that went on ---

struct PlaceCase {
    // A form and the place where each of the four pieces begins, given as line number and
    // characters of that line already taken.
    const char *name;
    std::string form;
    orderform::Place at[4]; // of the operation line, file name, keyword, second keyword
};

using P = orderform::Place;
const PlaceCase place_cases[] = {
    {"blank_form", blank_form(), {P{4, 0}, P{5, 0}, P{6, 0}, P{7, 0}}},
    {"name_of_120_goes_on_twice",
     "***\nTR\n" + std::string(120, 'f') + "\nk\n",
     {P{2, 0}, P{3, 0}, P{3, 49}, P{3, 98}}},
    {"header_of_49_asterisks",
     std::string(49, '*') + "\r\nEZ\r\nf\r\nk\r\n",
     {P{1, 49}, P{2, 0}, P{3, 0}, P{4, 0}}},
    {"header_of_60_asterisks",
     std::string(60, '*') + "\nEZ\nf\nk\nk2\n",
     {P{2, 0}, P{3, 0}, P{4, 0}, P{5, 0}}},
    {"header_of_98_asterisks",
     std::string(98, '*') + "\nEZ\nf\nk\n",
     {P{1, 98}, P{2, 0}, P{3, 0}, P{4, 0}}},
    {"operation_line_of_50",
     "*\nEZ" + std::string(48, ' ') + "\nf\nk\n",
     {P{2, 0}, P{2, 49}, P{3, 0}, P{4, 0}}},
    {"accented_keyword_of_50",
     "EZ\nf\n" + times("é", 50) + "\nk\n",
     {P{1, 0}, P{2, 0}, P{3, 0}, P{3, 49}}},
    {"cjk_49_in_utf16",
     utf16(u"EZ\r\n" + std::u16string(49, u'日') + u"\r\nk\r\n", true),
     {P{1, 0}, P{2, 0}, P{2, 49}, P{3, 0}}},
    {"carriage_returns_are_not_characters",
     "*\r\nEZ\r\n" + std::string(60, '\r') + "f\r\nk\r\nk2\r\n",
     {P{2, 0}, P{3, 0}, P{4, 0}, P{5, 0}}},
};

void PrintTo(const PlaceCase &c, std::ostream *os) {
    *os << c.name;
}

class PlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceTable, TellsWhereEachPieceBegan) {
    const PlaceCase &c = GetParam();
    orderform::Reader reader(c.form);
    Buffer buf = {}, cmd = {}, value = {};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(i == 0 ? orderform::header_skip(reader, buf, cmd)
                           : orderform::field_read(reader, value))
            << "read " << i;
        EXPECT_EQ(reader.piece().line, c.at[i].line) << "read " << i;
        EXPECT_EQ(reader.piece().before, c.at[i].before) << "read " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PlaceTable, testing::ValuesIn(place_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// 256 bytes of lines of 30 characters and CR LF: eight of them.
TEST(Template, EightLinesOfThirtyCharacters) {
    for (const char *line : orderform::template_lines)
        EXPECT_EQ(std::strlen(line), 30u) << '"' << line << '"';
    EXPECT_EQ(blank_form().size(), 256u);
    EXPECT_EQ(orderform::template_lines[1][0], '*');
}

TEST(Placenl, FindsTheFirstNewlineAnywhereInTheBuffer) {
    Buffer buf = {};
    // Two newlines, at 5 and at 8: the first one counts.
    std::memcpy(buf, "abcde\nfg\n", 9);
    EXPECT_EQ(orderform::placenl(buf), 5);

    Buffer behind = {};
    // The terminator at 2 does not end the search, so the newline at 5 is found behind it.
    std::memcpy(behind, "ab\0cd\n", 6);
    EXPECT_EQ(orderform::placenl(behind), 5);

    Buffer full;
    // No newline and no terminator either: the search is bounded by the buffer's size, and 257,
    // one past the last index, means not found.
    std::memset(full, 'x', sizeof full);
    EXPECT_EQ(orderform::placenl(full), 257);
    // 256 is the last index, so the search must take in the whole buffer.
    full[256] = '\n';
    EXPECT_EQ(orderform::placenl(full), 256);
}

TEST(FieldRead, AtTheEndLeavesTheBufferAsItWas) {
    orderform::Reader reader("");
    Buffer buf = {};
    std::strcpy(buf, "kept");
    EXPECT_FALSE(orderform::field_read(reader, buf));
    EXPECT_STREQ(buf, "kept");
}

// The buffers are not cleared before a read: what a read stores must end in
// its own terminator, whatever the buffer held.
TEST(ReadLine, EndsWhatItStoresOverEarlierText) {
    orderform::Reader reader("ab\ncd");
    Buffer buf = {};
    std::strcpy(buf, "earlier text, longer than the line");
    ASSERT_TRUE(orderform::read_line(reader, buf));
    EXPECT_STREQ(buf, "ab\n");
    std::strcpy(buf, "earlier text");
    ASSERT_TRUE(orderform::field_read(reader, buf));
    EXPECT_STREQ(buf, "cd");
}

// A value without a newline, read into a buffer with no newline in any of its
// 257 positions, leaves the memory behind the buffer alone.
TEST(FieldRead, WritesNothingBehindTheBuffer) {
    struct Guarded {
        Buffer buf;
        unsigned char guard[16];
    };
    for (const std::string &line : {std::string("value"), std::string(60, 'v')}) {
        Guarded g;
        std::memset(g.buf, 'x', sizeof g.buf);
        std::memset(g.guard, 0xa5, sizeof g.guard);
        orderform::Reader reader(line);
        ASSERT_TRUE(orderform::field_read(reader, g.buf));
        EXPECT_EQ(std::string(g.buf), line.substr(0, 49));
        for (unsigned char byte : g.guard)
            EXPECT_EQ(byte, 0xa5) << "written behind the buffer, line of " << line.size();
    }
}

// What stands at odrform.txt in a scratch folder, made the current one for
// the test, as read_form takes the form from there.
struct FormFile {
    const char *name;
    void (*make)(const std::filesystem::path &form);
    const char *why; // "" when the form is read
    long long size;  // of what is read
};

void write_form(const std::filesystem::path &form, const std::string &bytes) {
    std::ofstream(form, std::ios::binary) << bytes;
}

const std::string tr_order = "*\r\nTR\r\ndata.txt\r\napple\r\npear\r\n";
const char *const too_large = "over 2 MiB, too large for an order form";

const FormFile form_files[] = {
    {"an_order", [](const auto &f) { write_form(f, tr_order); }, "",
     static_cast<long long>(tr_order.size())},
    {"empty", [](const auto &f) { write_form(f, ""); }, "", 0},
    {"at_the_limit",
     [](const auto &f) { write_form(f, tr_order + std::string((2 << 20) - tr_order.size(), '*')); },
     "", 2 << 20},
    {"a_byte_over_the_limit",
     [](const auto &f) {
         write_form(f, tr_order + std::string((2 << 20) + 1 - tr_order.size(), '*'));
     },
     too_large, 0},
    // Sparse where the file system allows: refused by its size, not read.
    {"five_gib",
     [](const auto &f) {
         write_form(f, tr_order);
         std::filesystem::resize_file(f, 5LL << 30);
     },
     too_large, 0},
    {"missing", [](const auto &) {}, "No such file or directory", 0},
    {"a_directory", [](const auto &f) { std::filesystem::create_directory(f); }, "Is a directory",
     0},
#ifndef _WIN32
    {"a_fifo", [](const auto &f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, "not a regular file",
     0},
    // A regular file whose first read fails: the program's memory at address 0.
    {"proc_self_mem", [](const auto &f) { std::filesystem::create_symlink("/proc/self/mem", f); },
     "Input/output error", 0},
#endif
};

void PrintTo(const FormFile &row, std::ostream *os) {
    *os << row.name;
}

class ReadForm : public testing::TestWithParam<FormFile> {};

// Read whole or not at all: a form that cannot be read, or one too large
// for an order form, yields nothing, and the file stays as it was.
TEST_P(ReadForm, ReadsTheWholeFormOrNone) {
    const FormFile &row = GetParam();
    namespace fs = std::filesystem;
    testsupport::Scratch dir;
    const fs::path form = fs::path(dir.path()) / orderform::form_name;
    row.make(form);
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    std::string bytes = "earlier", why;
    bool read = orderform::read_form(bytes, why);
    fs::current_path(before);
    EXPECT_EQ(read, *row.why == '\0');
    EXPECT_EQ(why, row.why);
    EXPECT_EQ(static_cast<long long>(bytes.size()), row.size);
    if (read && row.size > 0) {
        EXPECT_EQ(bytes.substr(0, tr_order.size()), tr_order);
    }
    if (fs::is_regular_file(form)) {
        EXPECT_GE(static_cast<long long>(fs::file_size(form)), row.size) << "the form is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadForm, testing::ValuesIn(form_files),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Reader, NothingIsReadAfterTheFirstCtrlZ) {
    orderform::Reader reader("a\x1a\x1a"
                             "b\n");
    char c[4];
    ASSERT_EQ(reader.get(c), 1);
    EXPECT_EQ(c[0], 'a');
    EXPECT_EQ(reader.get(c), 0);
    EXPECT_EQ(reader.get(c), 0);
}

} // namespace
