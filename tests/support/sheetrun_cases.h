// sheetrun's forms and what each run shows, the same on every platform; each
// platform's test turns the steps into what its streams carry.
#pragma once

#include "encodings.h"
#include "steps.h"

#include <optional>
#include <string>

namespace sheetrun_cases {

using namespace teststeps;
using namespace encodings;

// Defined ahead of the constants built from it, because objects in one source file are initialised
// from top to bottom; moved below blank_form it would be used before it is constructed. At 30
// characters it is well inside the 48 of a whole line, so a header made of it is skipped in one
// piece.
const std::string stars(30, '*');
const std::string s30(30, ' ');
// The form with nothing filled in. Its operation line is EZ/TR and 25 spaces, again 30 characters,
// and it is expected to run as an EZ order. The blank values count as values: "ref" is followed by
// 1 + 30 + 1 + 30 = 62 spaces and "ez temp.txt" by 1 + 30 = 31.
const std::string blank_form = stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars +
                               "\r\nEZ/TR" + std::string(25, ' ') + "\r\n" + s30 + "\r\n" + s30 +
                               "\r\n" + s30 + "\r\n" + stars + "\r\n";

inline std::string form(const std::string &op, const std::string &rest) {
    // Only `op` gets its line end here; `rest` has to bring its own, which lets a case leave a
    // line out: form("EZ", "") ends right after the operation line.
    return stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars + "\r\n" + op + "\r\n" + rest;
}

// Each case below starts with these steps and ends with `closing`, also where the form cannot be
// read to its end. A faulty form costs only the tool steps in between.
const Steps opening = {command("cleanup 30"), say("Before files sweeped.\n")};
// The newline in the last pause is part of what is expected: expected_lines() keeps it, so there
// "pause" and "pause\n" differ, while expected_out() shows both as "> pause".
const Steps closing = {command("del odrform.txt"), say("Process Finished.\n"),
                       command("del temp.txt"), command("dir *.txt | more"), command("pause\n")};
// A tool's line is shown, then comes a pause, then the same line is run. tool("ref a b") therefore
// reads "ref a b", "> pause", "> ref a b" in expected_out(), and gives two lines, "pause" and "ref
// a b", in expected_lines().
inline Steps tool(const std::string &line) {
    return {say(line + "\n"), command("pause"), command(line)};
}

struct Case {
    const char *name;
    // An empty string is something else than none: it stands for a form that is there but holds no
    // lines.
    std::optional<std::string> form; // none: no odrform.txt at all
    Steps steps;
    // Empty where the run has nothing to complain of. Several messages stand one after the other
    // in the order they come, as for a line that goes on twice.
    std::string err; // with "\n" line ends
};

// One character more than a line may have to be read whole. A piece holds 49 characters with the
// line end counted as one, so 48 and their line end fit. These 49 fill the piece alone, and the
// line end left over is read as an empty next value: "ref", x49, a space and nothing.
const std::string x49(49, 'x');

// Repeats a whole string, where std::string(n, c) can repeat only a single byte: times("é", 25) is
// 25 characters in 50 bytes of UTF-8. A count of zero or less gives an empty string.
inline std::string times(const std::string &s, int n) {
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// What sheetrun says when a line went on as the next value.
inline std::string spill(int line, int longer_than, const std::string &role) {
    return "sheetrun: odrform.txt: line " + std::to_string(line) + " is longer than " +
           std::to_string(longer_than) + " characters; the rest is read as the " + role + "\n";
}

// The values typed in front of the blank form's spaces.
const std::string report = "quarterly-report-2026.txt";

// "ref" takes the file name and keyword, "ez" the keyword, "tr" both keywords. A value pushed on
// by a long line moves all later ones: 49 asterisks leave an empty operation line, so EZ becomes
// the file name and data.txt the keyword. With 60, the 11 left over start with an asterisk too and
// are skipped as a header. A message is expected only if the rest is really read, so a long
// keyword in an EZ order brings none. The literal after \x1a is split because the "a" of apple
// would count as another hex digit.
const Case cases[] = {
    {"blank_form", blank_form,
     opening + tool("ref" + std::string(62, ' ')) + tool("ez temp.txt" + std::string(31, ' ')) +
         closing,
     ""},
    {"ez_order", form("EZ", "data.txt\r\napple\r\n" + stars + "\r\n"),
     opening + tool("ref data.txt apple") + tool("ez temp.txt apple") + closing, ""},
    {"tr_order", form("TR", "data.txt\r\napple\r\npear\r\n" + stars + "\r\n"),
     opening + tool("ref data.txt apple") + tool("tr temp.txt apple pear") + closing, ""},
    {"values_keep_their_spaces", form("TR", " my file.txt \r\nred apple\r\n pear \r\n"),
     opening + tool("ref  my file.txt  red apple") + tool("tr temp.txt red apple  pear ") + closing,
     ""},
    {"lf_only_line_ends", "*\nTR\n data.txt\nred apple \npear\n",
     opening + tool("ref  data.txt red apple ") + tool("tr temp.txt red apple  pear") + closing,
     ""},
    {"lower_case_ez_selects_nothing", form("ez", "data.txt\r\napple\r\n"),
     opening + tool("ref data.txt apple") + closing, ""},
    {"unknown_operation_pauses_twice", form("XY", "data.txt\r\napple\r\npear\r\n"),
     opening + tool("ref data.txt apple") + closing, ""},
    {"filename_of_60_characters", form("TR", x49 + "0123456789a\r\napple\r\npear\r\n"),
     opening + tool("ref " + x49 + " 0123456789a") + tool("tr temp.txt 0123456789a apple") +
         closing,
     spill(5, 48, "keyword")},
    {"typed_in_front_of_the_spaces",
     form("TR" + std::string(25, ' '),
          report + s30 + "\r\napple" + s30 + "\r\npear" + s30 + "\r\n" + stars + "\r\n"),
     opening + tool("ref " + report + std::string(24, ' ') + " " + std::string(6, ' ')) +
         tool("tr temp.txt " + std::string(6, ' ') + " apple" + s30) + closing,
     spill(5, 48, "keyword")},
    {"header_of_49_asterisks", std::string(49, '*') + "\r\nEZ\r\ndata.txt\r\napple\r\n",
     opening + tool("ref EZ data.txt") + closing, spill(1, 48, "operation line")},
    {"header_of_60_asterisks_is_skipped", std::string(60, '*') + "\r\nEZ\r\ndata.txt\r\napple\r\n",
     opening + tool("ref data.txt apple") + tool("ez temp.txt apple") + closing, ""},
    {"operation_line_of_50_characters",
     form("EZ" + std::string(47, ' ') + "x", "data.txt\r\napple\r\n"),
     opening + tool("ref x data.txt") + tool("ez temp.txt data.txt") + closing,
     spill(4, 48, "file name")},
    {"filename_of_48_characters_is_whole", form("EZ", std::string(48, 'f') + "\r\napple\r\n"),
     opening + tool("ref " + std::string(48, 'f') + " apple") + tool("ez temp.txt apple") + closing,
     ""},
    {"filename_of_49_characters_leaves_its_newline", form("EZ", x49 + "\r\napple\r\n"),
     opening + tool("ref " + x49 + " ") + tool("ez temp.txt ") + closing, spill(5, 48, "keyword")},
    {"keyword_going_on_in_a_tr_order", form("TR", "data.txt\r\n" + x49 + "pear\r\n"),
     opening + tool("ref data.txt " + x49) + tool("tr temp.txt " + x49 + " pear") + closing,
     spill(6, 48, "second keyword")},
    {"keyword_going_on_in_an_ez_order_is_never_read", form("EZ", "data.txt\r\n" + x49 + "pear\r\n"),
     opening + tool("ref data.txt " + x49) + tool("ez temp.txt " + x49) + closing, ""},
    {"second_keyword_going_on_is_never_read",
     form("TR", "data.txt\r\napple\r\n" + x49 + "pear\r\n"),
     opening + tool("ref data.txt apple") + tool("tr temp.txt apple " + x49) + closing, ""},
    {"filename_of_120_characters_goes_on_twice",
     form("TR", x49 + std::string(49, 'y') + "zz\r\napple\r\n"),
     opening + tool("ref " + x49 + " " + std::string(49, 'y')) +
         tool("tr temp.txt " + std::string(49, 'y') + " zz") + closing,
     spill(5, 48, "keyword") + spill(5, 97, "second keyword")},
    {"ctrl_z_before_keyword",
     form("EZ", "data.txt\r\n\x1a"
                "apple\r\n"),
     opening + closing, "sheetrun: odrform.txt: no keyword line\n"},
    {"tr_without_second_keyword_line", form("TR", "data.txt\r\napple\r\n"),
     opening + tool("ref data.txt apple") + closing,
     "sheetrun: odrform.txt: no second keyword line\n"},
    {"only_header_lines", stars + "\r\n" + stars + "\r\n", opening + closing,
     "sheetrun: odrform.txt: no operation line\n"},
    {"no_file_name_line", form("EZ", ""), opening + closing,
     "sheetrun: odrform.txt: no file name line\n"},
};

// The same order as editors save it today, and as DOS saved it.
const std::u16string order16 =
    u"******\r\n**Amber\r\nTR\r\ncafé 日本.txt\r\nΩmega\r\nпривет😀\r\n******\r\n";
// Has to hold the same text as order16, since the UTF-8 and UTF-16 cases are all checked against
// order_steps. The emoji lies beyond U+FFFF, so it is a surrogate pair there and four bytes here.
const std::string order8 =
    "******\r\n**Amber\r\nTR\r\ncafé 日本.txt\r\nΩmega\r\nпривет😀\r\n******\r\n";
// Expected text is UTF-8 whichever encoding the form came in. The space inside the file name
// stays, as values are not split at blanks.
const Steps order_steps =
    opening + tool("ref café 日本.txt Ωmega") + tool("tr temp.txt Ωmega привет😀") + closing;

// 0x82 is é in the DOS code pages 437 and 850. Where forms are bytes it is
// handed on as it is; on Windows the form is converted from the OEM code page.
#ifdef _WIN32
const std::string dos_cafe = "café.txt";
// Two bytes in UTF-8 here but a single byte in the other branch, so the cases repeat it with
// times() and not with a character count.
const std::string dos_e = "é";
#else
// The dot ends the hex escape. A name going on with a digit or a letter from a to f would need the
// literal split at this place.
const std::string dos_cafe = "caf\x82.txt";
const std::string dos_e = "\x82";
#endif

// A piece counts characters, as DOS counted its one-byte letters: 25 é and
// .txt are 29 characters, 54 bytes of UTF-8, and the file name is read whole.
const std::string e25txt = times("é", 25) + ".txt";
// The same 29 characters as e25txt; é is one UTF-16 unit, so the plain fill constructor will do.
// The run is still expected to show e25txt.
const std::u16string e25txt16 = std::u16string(25, u'é') + u".txt";
// The leading asterisk makes these header lines. They are 48 and 49 characters but 142 and 145
// bytes, so a limit counted in bytes would break up both, while the cases expect only the second
// to go on.
const std::string cjk_header_48 = "*" + times("日", 47), cjk_header_49 = "*" + times("日", 48);
// The longest value still read whole, at 144 bytes.
const std::string cjk48 = times("日", 48);

// Byte positions in the messages start at 0 and include the mark. For the lone surrogate, 4 + 10 +
// 7 + 2 = 23 units make 46 bytes, and the mark's 2 give 48; for the bad byte after the order, 3 +
// 4 + 10 + 7 + 3 = 27. What stands before that position still counts, so "pe" is the second
// keyword. The u"ar" is a literal of its own because its "a" would otherwise join the escape
// \xDC00.
const Case encoding_cases[] = {
    {"plain", form("TR", "data.txt\r\napple\r\npear\r\n"),
     opening + tool("ref data.txt apple") + tool("tr temp.txt apple pear") + closing, ""},
    {"utf8", order8, order_steps, ""},
    {"utf8_with_mark", utf8_mark + order8, order_steps, ""},
    // U+FEC0 is EF BB 80: a form that starts with it has no mark, and its
    // operation line is neither EZ nor TR.
    {"utf8_mark_needs_its_third_byte", "\xEF\xBB\x80TR\r\ndata.txt\r\napple\r\npear\r\n",
     opening + tool("ref data.txt apple") + closing, ""},
    {"utf16le", utf16(order16, true), order_steps, ""},
    {"utf16be", utf16(order16, false), order_steps, ""},
    // Both end in the low surrogate DFFF, the top of its range.
    {"utf16_top_of_each_plane", utf16(u"EZ\r\ndata.txt\r\n\U0001F3FF\U0010FFFF\r\n", true),
     opening + tool("ref data.txt \xF0\x9F\x8F\xBF\xF4\x8F\xBF\xBF") +
         tool("ez temp.txt \xF0\x9F\x8F\xBF\xF4\x8F\xBF\xBF") + closing,
     ""},
    {"dos_code_page", form("EZ", dos_cafe_bytes + "\r\napple\r\n"),
     opening + tool("ref " + dos_cafe + " apple") + tool("ez temp.txt apple") + closing, ""},
    {"utf8_accented_name_of_29_characters", form("EZ", e25txt + "\r\napple\r\n"),
     opening + tool("ref " + e25txt + " apple") + tool("ez temp.txt apple") + closing, ""},
    {"utf8_accented_line_of_49_goes_on", form("EZ", times("é", 49) + "\r\napple\r\n"),
     opening + tool("ref " + times("é", 49) + " ") + tool("ez temp.txt ") + closing,
     spill(5, 48, "keyword")},
    {"utf8_cjk_header_of_48_is_whole", cjk_header_48 + "\r\nEZ\r\ndata.txt\r\napple\r\n",
     opening + tool("ref data.txt apple") + tool("ez temp.txt apple") + closing, ""},
    {"utf8_cjk_header_of_49_goes_on", cjk_header_49 + "\r\nEZ\r\ndata.txt\r\napple\r\n",
     opening + tool("ref EZ data.txt") + closing, spill(1, 48, "operation line")},
    // The limit of 123 counts characters too: values of 48 CJK letters make
    // lines of 58 and 109 characters, though of 154 and 301 bytes.
    {"utf8_cjk_values_of_48_run", form("TR", "d.txt\r\n" + cjk48 + "\r\n" + cjk48 + "\r\n"),
     opening + tool("ref d.txt " + cjk48) + tool("tr temp.txt " + cjk48 + " " + cjk48) + closing,
     ""},
    {"utf16_accented_name_of_29_characters", utf16(u"EZ\r\n" + e25txt16 + u"\r\napple\r\n", true),
     opening + tool("ref " + e25txt + " apple") + tool("ez temp.txt apple") + closing, ""},
    {"utf16_accented_line_of_50_goes_on",
     utf16(u"EZ\r\n" + std::u16string(49, u'é') + u"x\r\napple\r\n", false),
     opening + tool("ref " + times("é", 49) + " x") + tool("ez temp.txt x") + closing,
     spill(2, 48, "keyword")},
    {"utf16_cjk_header_of_49_goes_on",
     utf16(u"*" + std::u16string(48, u'日') + u"\r\nEZ\r\ndata.txt\r\napple\r\n", false),
     opening + tool("ref EZ data.txt") + closing, spill(1, 48, "operation line")},
    {"dos_name_of_29_letters", form("EZ", std::string(25, '\x82') + ".txt\r\napple\r\n"),
     opening + tool("ref " + times(dos_e, 25) + ".txt apple") + tool("ez temp.txt apple") + closing,
     ""},
    {"dos_line_of_49_letters_goes_on", form("EZ", std::string(49, '\x82') + "\r\napple\r\n"),
     opening + tool("ref " + times(dos_e, 49) + " ") + tool("ez temp.txt ") + closing,
     spill(5, 48, "keyword")},
    {"utf16_lone_surrogate",
     utf16(u"TR\r\ndata.txt\r\napple\r\npe\xDC00"
           u"ar\r\n",
           true),
     opening + tool("ref data.txt apple") + tool("tr temp.txt apple pe") + closing,
     "sheetrun: odrform.txt: not valid UTF-16 at byte 48 (a lone surrogate); read up to there\n"},
    // What a form marked UTF-8 holds is UTF-8 up to its first byte that is
    // not: the form ends there, as it is said.
    {"utf8_mark_and_a_byte_that_is_not",
     utf8_mark + "TR\r\n" + dos_cafe_bytes + "\r\napple\r\npear\r\n", opening + closing,
     "sheetrun: odrform.txt: not valid UTF-8 at byte 10; read up to there\n"
     "sheetrun: odrform.txt: no keyword line\n"},
    {"utf8_mark_and_a_bad_byte_after_the_order",
     utf8_mark + "EZ\r\ndata.txt\r\napple\r\n" + dos_cafe_bytes + "\r\n",
     opening + tool("ref data.txt apple") + tool("ez temp.txt apple") + closing,
     "sheetrun: odrform.txt: not valid UTF-8 at byte 27; read up to there\n"},
    {"utf16_odd_length", utf16(u"EZ\r\ndata.txt\r\n", false) + "x", opening + closing,
     "sheetrun: odrform.txt: not valid UTF-16 at byte 30 (half a character at the end); read up "
     "to there\n"
     "sheetrun: odrform.txt: no keyword line\n"},
};

} // namespace sheetrun_cases
