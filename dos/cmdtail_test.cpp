// The command line as the built-in interpreter reads it: the end of the line,
// the first word, and the C-runtime split of an outside program's tail.
#include "cmdtail.h"

#include <gtest/gtest.h>

namespace {

using dos::parse_line;
using dos::split_tail;
using Words = std::vector<std::string>;

// One row of the split table: the tail goes to split_tail exactly as written, and words is the
// whole list expected back, in order.
struct TailCase {
    // Becomes the last part of the GoogleTest test name, so it must be unique in its table and
    // hold only letters, digits and underscores.
    const char *name;
    std::string tail;
    Words words;
};

// With three backslashes before a quote, the first two give one backslash and the third makes the
// quote literal; no group opens, so the blank still splits and the words are \"a and b. With two,
// the quote does open a group and the blank stays inside \a b.
const TailCase tail_cases[] = {
    {"empty", "", {}},
    {"one_blank", " ", {}},
    {"blank_forms_ref_line_gives_nothing", std::string(62, ' '), {}},
    {"blanks_and_tabs", " \t \t", {}},
    {"one_word", "a", {"a"}},
    {"ref_line", " data.txt apple", {"data.txt", "apple"}},
    {"tab_between", "a\tb", {"a", "b"}},
    {"runs_of_blanks", "  a  \t  b  ", {"a", "b"}},
    {"quotes_group", "\"red apple\" pear", {"red apple", "pear"}},
    {"quotes_inside_a_word", "a\"b c\"d", {"ab cd"}},
    {"empty_quotes", "\"\"", {""}},
    {"empty_quotes_between", "a \"\" b", {"a", "", "b"}},
    {"quote_left_open", "\"unclosed  quote", {"unclosed  quote"}},
    {"quotes_side_by_side", "\"a\"\"b\"", {"ab"}},
    {"tab_in_quotes", "\"\t\"", {"\t"}},
    {"dos_path", "c:\\dir\\file.txt", {"c:\\dir\\file.txt"}},
    {"two_backslashes_alone", "a\\\\b", {"a\\\\b"}},
    {"trailing_backslash", "trail\\", {"trail\\"}},
    {"backslash_quote", "\\\"", {"\""}},
    {"two_backslashes_then_quote", "\\\\\"a b\"", {"\\a b"}},
    {"three_backslashes_then_quote", "\\\\\\\"a b", {"\\\"a", "b"}},
    {"four_backslashes_then_quote", "\\\\\\\\\"a\"", {"\\\\a"}},
    {"escaped_quote_in_quotes", "\"a \\\" b\"", {"a \" b"}},
    {"shell_operators", "a|b a>out.txt a<in a&b a;b", {"a|b", "a>out.txt", "a<in", "a&b", "a;b"}},
    {"expansions",
     "$(touch x) `touch x` %PATH% ^",
     {"$(touch", "x)", "`touch", "x`", "%PATH%", "^"}},
    {"carriage_return_ends_only_the_line", "a\rb", {"a\rb"}},
};

class SplitTail : public testing::TestWithParam<TailCase> {};

TEST_P(SplitTail, TheCRuntimeWay) {
    // Comparing whole vectors tells no words from one empty word: a blank tail must give {}, a
    // pair of quotes {""}.
    EXPECT_EQ(split_tail(GetParam().tail), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Cmdtail, SplitTail, testing::ValuesIn(tail_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct LineCase {
    const char *name;
    std::string line, command, tail;
};

// The tail keeps its leading blank, since the name stops just before it: "ez temp.txt a\r\n" ends
// at the carriage return and leaves " temp.txt a". Blanks before the name are dropped, so a line
// of blanks alone gives an empty tail too.
const LineCase line_cases[] = {
    {"empty", "", "", ""},
    {"blanks", "   \t", "", ""},
    {"word_alone", "pause", "pause", ""},
    {"word_and_newline", "pause\n", "pause", ""},
    {"ref_line", "ref data.txt apple", "ref", " data.txt apple"},
    {"blank_forms_ref_line", "ref" + std::string(62, ' '), "ref", std::string(62, ' ')},
    {"blanks_before", "  \tcleanup 30", "cleanup", " 30"},
    {"closing_newline", "tr temp.txt a b\n", "tr", " temp.txt a b"},
    {"second_command_after_a_newline", "ez temp.txt a\nsecond command", "ez", " temp.txt a"},
    {"cr_lf", "ez temp.txt a\r\n", "ez", " temp.txt a"},
    {"newline_first", "\nref a b", "", ""},
    {"quotes_do_not_group_the_name", "\"my tool\" x", "\"my", " tool\" x"},
    {"bar_in_the_tail", "dir *.txt|more", "dir", " *.txt|more"},
};

class ParseLine : public testing::TestWithParam<LineCase> {};

TEST_P(ParseLine, NameAndTail) {
    dos::Command command = parse_line(GetParam().line);
    // EXPECT rather than ASSERT, so a wrong name does not hide a wrong tail.
    EXPECT_EQ(command.name, GetParam().command);
    EXPECT_EQ(command.tail, GetParam().tail);
}

// Both tables have rows such as "empty" and "ref_line"; the suite name keeps their tests apart
// under the shared Cmdtail prefix.
INSTANTIATE_TEST_SUITE_P(Cmdtail, ParseLine, testing::ValuesIn(line_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
