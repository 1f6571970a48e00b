// argrun's arguments and what each run shows, the same on every platform;
// each platform's test turns the steps into what its streams carry.
#pragma once

#include "steps.h"

#include <string>

namespace argrun_cases {

using namespace teststeps;

const std::string stars = std::string(34, '*') + "\n";
const std::string banner = stars +                                     //
                           "** Order Form for Command Line. **\n" +    //
                           "** Please tune next sample. ******\n" +    //
                           stars +                                     //
                           "Usage : argrun EZ filename.txt keyword \n" //
                           "\n"                                        //
                           "Usage : argrun TR filename.txt keyword1 kewword2 \n" +
                           stars +                                  //
                           "** Please write correctly.  ******\n" + //
                           stars;

struct Case {
    const char *name;
    Lines args;
    Steps steps;     // empty: the banner, and nothing ran
    std::string err; // with "\n" line ends
};

inline Case banner_only(const char *name, Lines args) {
    return {name, std::move(args), {}, ""};
}

// The characters of a line of UTF-8: the bytes that begin one. A row whose
// values hold bytes of no character passes `bytes`, each of them one.
inline size_t characters(const std::string &line) {
    size_t count = 0;
    for (char c : line)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

inline size_t bytes(const std::string &line) {
    return line.size();
}

inline std::string times(const std::string &piece, int n) {
    std::string out;
    while (n-- > 0)
        out += piece;
    return out;
}

// A whole run with `tools` (ref, ez, tr) between the fixed opening and closing
// lines; a tool line longer than 123 by `length` is refused on standard error
// instead, and the rest of the run does not notice.
inline Case ran(const char *name, Lines args, const Lines &tools,
                size_t (*length)(const std::string &) = characters) {
    Case c{name, std::move(args), {command("cleanup 20"), say("Before files sweeped.\n")}, ""};
    c.steps.push_back(command("pause"));
    for (const std::string &line : tools) {
        if (length(line) > 123)
            c.err += "argrun: not run: longer than 123 characters: " + without_newline(line) + "\n";
        else
            c.steps.push_back(command(line));
    }
    c.steps = c.steps + Steps{say("Process Finished.\n"), command("del temp.txt"),
                              command("dir *.txt | more"), command("pause\n")};
    return c;
}

// A run whose refused lines the caller names in `err`.
inline Case refusing(Case c, std::string err) {
    c.err = std::move(err);
    return c;
}

const std::string k110(110, 'k');
const std::string k111(111, 'k');
const std::string n106(106, 'n');
const std::string n107(107, 'n');
const std::string k300(300, 'k');
const std::string e300 = "e" + std::string(299, 'z');
const std::string f300 = std::string(292, 'f') + ".txt";

const Case cases[] = {
    banner_only("no_arguments", {}),
    banner_only("one_argument", {"EZ"}),
    banner_only("two_arguments", {"EZ", "data.txt"}),
    banner_only("tr_without_second_keyword", {"TR", "data.txt", "apple"}),
    banner_only("lower_tr_without_second_keyword", {"t", "data.txt", "apple"}),
    ran("ez", {"EZ", "data.txt", "apple"}, {"ref data.txt apple", "ez temp.txt apple"}),
    ran("tr", {"TR", "data.txt", "apple", "pear"},
        {"ref data.txt apple", "tr temp.txt apple pear\n"}),
    ran("lower_tr", {"tr", "data.txt", "apple", "pear"},
        {"ref data.txt apple", "tr temp.txt apple pear\n"}),
    ran("mixed_case_ez", {"Ez", "data.txt", "apple"}, {"ref data.txt apple", "ez temp.txt apple"}),
    ran("first_letter_only", {"eq", "data.txt", "apple"},
        {"ref data.txt apple", "ez temp.txt apple"}),
    ran("neither_operation", {"X", "data.txt", "apple"}, {"ref data.txt apple"}),
    ran("empty_operation", {"", "data.txt", "apple"}, {"ref data.txt apple"}),
    ran("ez_ignores_fourth_argument", {"EZ", "data.txt", "apple", "pear"},
        {"ref data.txt apple", "ez temp.txt apple"}),
    ran("tr_ignores_fifth_argument", {"TR", "data.txt", "apple", "pear", "plum"},
        {"ref data.txt apple", "tr temp.txt apple pear\n"}),
    // Where a command line is one string, these arrive quoted; the spaces go
    // into the lines, the quotes not.
    ran("arguments_holding_spaces", {"TR", "my data.txt", " two words", "a\tb "},
        {"ref my data.txt  two words", "tr temp.txt  two words a\tb \n"}),
    ran("ref_line_of_123", {"EZ", "data.txt", k110},
        {"ref data.txt " + k110, "ez temp.txt " + k110}),
    // ref's line is one too long while ez's just fits.
    ran("ref_line_of_124", {"EZ", "data.txt", k111},
        {"ref data.txt " + k111, "ez temp.txt " + k111}),
    // The closing newline counts, even where the interpreter never sees it:
    // 123 characters before it are one too many.
    ran("tr_line_of_123_with_newline", {"TR", "d.txt", "old", n106},
        {"ref d.txt old", "tr temp.txt old " + n106 + "\n"}),
    ran("tr_line_of_124_with_newline", {"TR", "d.txt", "old", n107},
        {"ref d.txt old", "tr temp.txt old " + n107 + "\n"}),
    // The limit counts characters, whatever their bytes or UTF-16 units: 110
    // CJK letters (330 bytes) make a ref line of 123, 106 emoji (424 bytes, 212
    // units) a tr line of 123 with its newline.
    ran("ref_line_of_123_in_cjk", {"EZ", "data.txt", times("日", 110)},
        {"ref data.txt " + times("日", 110), "ez temp.txt " + times("日", 110)}),
    ran("ref_line_of_124_in_cjk", {"EZ", "data.txt", times("日", 111)},
        {"ref data.txt " + times("日", 111), "ez temp.txt " + times("日", 111)}),
    ran("tr_line_of_123_in_emoji", {"TR", "d.txt", "old", times("😀", 106)},
        {"ref d.txt old", "tr temp.txt old " + times("😀", 106) + "\n"}),
    ran("tr_line_of_124_in_emoji", {"TR", "d.txt", "old", times("😀", 107)},
        {"ref d.txt old", "tr temp.txt old " + times("😀", 107) + "\n"}),
    // checkcmd keeps 256 characters at most; the first one still counts.
    ran("operation_of_300", {e300, "data.txt", "apple"},
        {"ref data.txt apple", "ez temp.txt apple"}),
    ran("tr_operation_of_300", {"t" + k300, "d.txt", "a", "b"},
        {"ref d.txt a", "tr temp.txt a b\n"}),
    ran("keyword_of_300", {"TR", "data.txt", k300, "pear"},
        {"ref data.txt " + k300, "tr temp.txt " + k300 + " pear\n"}),
    ran("ez_keyword_of_300", {"EZ", "data.txt", k300},
        {"ref data.txt " + k300, "ez temp.txt " + k300}),
    ran("file_name_of_300", {"EZ", f300, "apple"}, {"ref " + f300 + " apple", "ez temp.txt apple"}),
    // Values in any script reach the tools as they were given.
    ran("japanese", {"EZ", "日本語.txt", "東京"}, {"ref 日本語.txt 東京", "ez temp.txt 東京"}),
    ran("greek_and_cyrillic", {"TR", "Ωmega.txt", "αβγ", "привет"},
        {"ref Ωmega.txt αβγ", "tr temp.txt αβγ привет\n"}),
    ran("emoji", {"e", "😀 list.txt", "🍎"}, {"ref 😀 list.txt 🍎", "ez temp.txt 🍎"}),
    ran("arabic_and_hebrew", {"EZ", "ملف.txt", "שלום"}, {"ref ملف.txt שלום", "ez temp.txt שלום"}),
    // A DOS command line could not hold a line break: a line with one before
    // its end is not run, and shown up to it. The tr line's own closing
    // newline is no line break of a value.
    refusing(ran("line_feed_in_keyword", {"EZ", "data.txt", "apple\npear"}, {}),
             "argrun: not run: holds a line break: ref data.txt apple\n"
             "argrun: not run: holds a line break: ez temp.txt apple\n"),
    refusing(
        ran("carriage_return_in_file_name", {"EZ", "da\rta.txt", "apple"}, {"ez temp.txt apple"}),
        "argrun: not run: holds a line break: ref da\n"),
    refusing(ran("line_feed_in_second_keyword", {"TR", "data.txt", "apple", "pe\nar"},
                 {"ref data.txt apple"}),
             "argrun: not run: holds a line break: tr temp.txt apple pe\n"),
    // A line break that ends a value is the value's too: only the runner
    // knows which newline is its own.
    refusing(ran("line_feed_ending_keyword", {"EZ", "data.txt", "apple\n"}, {}),
             "argrun: not run: holds a line break: ref data.txt apple\n"
             "argrun: not run: holds a line break: ez temp.txt apple\n"),
    refusing(ran("line_feed_ending_first_keyword", {"TR", "data.txt", "apple\n", "pear"}, {}),
             "argrun: not run: holds a line break: ref data.txt apple\n"
             "argrun: not run: holds a line break: tr temp.txt apple\n"),
    refusing(ran("line_feed_ending_second_keyword", {"TR", "data.txt", "apple", "pear\n"},
                 {"ref data.txt apple"}),
             "argrun: not run: holds a line break: tr temp.txt apple pear\n"),
    refusing(ran("carriage_return_before_the_closing_newline",
                 {"TR", "data.txt", "apple", "pear\r"}, {"ref data.txt apple"}),
             "argrun: not run: holds a line break: tr temp.txt apple pear\n"),
};

} // namespace argrun_cases
