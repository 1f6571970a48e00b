// sheetrun's forms and what each run shows, the same on every platform; each
// platform's test turns the steps into what its streams carry.
#pragma once

#include "steps.h"

#include <optional>
#include <string>

namespace sheetrun_cases {

using namespace teststeps;

// Holds order forms as data, with what sheetrun must do for each. A Case row pairs a form's text
// with the steps expected in order and the exact error text; the table test writes the form as
// odrform.txt, runs the program and compares both. The steps are joined from opening, one tool
// group for each tool that runs, and closing. The constants are built from those above them, so a
// definition has to stay above its users. The second table repeats the reading rules in other
// encodings, where lengths count characters, not bytes.
const std::string stars(30, '*');
// A value left blank. Thirty spaces still count as a value, not as a missing line, so the blank
// form runs ref followed by 1 + 30 + 1 + 30 = 62 spaces.
const std::string s30(30, ' ');
// Eight lines of 30 characters, each with a two-byte line end: 8 * 32 = 256 bytes, the size the
// terminal test expects of the form sheetnew writes. The operation line begins with EZ, so a form
// left as it is runs as an ez order.
const std::string blank_form = stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars +
                               "\r\nEZ/TR" + std::string(25, ' ') + "\r\n" + s30 + "\r\n" + s30 +
                               "\r\n" + s30 + "\r\n" + stars + "\r\n";

inline std::string form(const std::string &op, const std::string &rest) {
    // Only op gets a line end here. The caller's rest brings its own, so a row can leave one out,
    // use another kind or, with an empty rest, end the form right after the operation line.
    return stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars + "\r\n" + op + "\r\n" + rest;
}

// These come before the form is read: they are expected even when odrform.txt is missing or
// unreadable, and then nothing follows them.
const Steps opening = {command("cleanup 30"), say("Before files sweeped.\n")};
// Follows every form that could be read, even one cut short before its keyword, so the form is
// deleted though no tool ran. The form goes before the finishing message and temp.txt after it;
// the rows compare that order too.
const Steps closing = {command("del odrform.txt"), say("Process Finished.\n"),
                       command("del temp.txt"), command("dir *.txt | more"), command("pause\n")};
// One tool's share of a run. An order with two tools pauses three times, once in each group and
// once in closing; an operation that is neither EZ nor TR gets only the ref group and so pauses
// twice.
inline Steps tool(const std::string &line) {
    // The line is shown before the pause and run after it, so Ctrl-C at the pause stops a command
    // already seen but not started. Both copies must match to the space, as values keep theirs.
    return {say(line + "\n"), command("pause"), command(line)};
}

struct Case {
    // Becomes the test's name in GoogleTest, so it may hold only letters, digits and underscores
    // and must be unique within its table.
    const char *name;
    // An empty string is not the same as none: the test would still write a file for it.
    std::optional<std::string> form; // none: no odrform.txt at all
    // One list gives both the command lines the recorder must receive and the text expected on
    // standard output.
    Steps steps;
    // Compared whole with the error stream, so an empty string means that nothing may be said
    // there. Several messages stand in the order they are given.
    std::string err; // with "\n" line ends
};

// The longest piece read at once, and one character more than fits together with its line end.
// With 0123456789a behind it the line has 60 characters: the first 49 are the file name, the other
// 11 the keyword, and apple moves on to be the second keyword.
const std::string x49(49, 'x');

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
     ""},
    {"header_of_49_asterisks", std::string(49, '*') + "\r\nEZ\r\ndata.txt\r\napple\r\n",
     opening + tool("ref EZ data.txt") + closing, ""},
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

} // namespace sheetrun_cases
