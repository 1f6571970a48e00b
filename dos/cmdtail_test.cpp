// The command line as the built-in interpreter reads it: the end of the line,
// the first word, and the C-runtime split of an outside program's tail.
#include "cmdtail.h"

#include <gtest/gtest.h>

namespace {

using dos::parse_line;
using dos::split_tail;
using Words = std::vector<std::string>;

// The strings are C++ literals, so the row with seven backslashes is really three, a quote and
// then a b. They come out as one backslash and a literal quote, which opens no group, so the blank
// still splits off b. The rows with bars, redirections and dollar signs hold split_tail to
// treating them as plain characters.
TEST(SplitTail, Table) {
    struct Case {
        std::string tail;
        Words words;
    } cases[] = {
        {"", {}},
        {" ", {}},
        {std::string(62, ' '), {}}, // the blank form's ref line gives ref nothing
        {" \t \t", {}},
        {"a", {"a"}},
        {" data.txt apple", {"data.txt", "apple"}},
        {"a\tb", {"a", "b"}},
        {"  a  \t  b  ", {"a", "b"}},
        {"\"red apple\" pear", {"red apple", "pear"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"unclosed  quote", {"unclosed  quote"}},
        {"\"a\"\"b\"", {"ab"}},
        {"\"\t\"", {"\t"}},
        {"c:\\dir\\file.txt", {"c:\\dir\\file.txt"}},
        {"a\\\\b", {"a\\\\b"}},
        {"trail\\", {"trail\\"}},
        {"\\\"", {"\""}},
        {"\\\\\"a b\"", {"\\a b"}},
        {"\\\\\\\"a b", {"\\\"a", "b"}},
        {"\\\\\\\\\"a\"", {"\\\\a"}},
        {"\"a \\\" b\"", {"a \" b"}},
        {"a|b a>out.txt a<in a&b a;b", {"a|b", "a>out.txt", "a<in", "a&b", "a;b"}},
        {"$(touch x) `touch x` %PATH% ^", {"$(touch", "x)", "`touch", "x`", "%PATH%", "^"}},
        {"a\rb", {"a\rb"}}, // only the line's reading ends it there
    };
    // A mismatch does not end the loop, so one run reports every failing row, each named by its
    // tail.
    for (const Case &c : cases)
        EXPECT_EQ(split_tail(c.tail), c.words) << "tail: " << c.tail;
}

// Tails are expected with their leading blanks, since parse_line removes only those before the
// name. Quotes do not group at this stage, so the quoted my tool is split at its blank. A line
// that begins with a newline gives an empty command, whatever follows.
TEST(ParseLine, Table) {
    struct Case {
        std::string line, name, tail;
    } cases[] = {
        {"", "", ""},
        {"   \t", "", ""},
        {"pause", "pause", ""},
        {"pause\n", "pause", ""},
        {"ref data.txt apple", "ref", " data.txt apple"},
        {"ref" + std::string(62, ' '), "ref", std::string(62, ' ')},
        {"  \tcleanup 30", "cleanup", " 30"},
        {"tr temp.txt a b\n", "tr", " temp.txt a b"},
        {"ez temp.txt a\nsecond command", "ez", " temp.txt a"},
        {"ez temp.txt a\r\n", "ez", " temp.txt a"},
        {"\nref a b", "", ""},
        {"\"my tool\" x", "\"my", " tool\" x"},
        {"dir *.txt|more", "dir", " *.txt|more"},
    };
    // Name and tail are checked apart, so a cut in the wrong place shows what each side received.
    for (const Case &c : cases) {
        dos::Command command = parse_line(c.line);
        EXPECT_EQ(command.name, c.name) << "line: " << c.line;
        EXPECT_EQ(command.tail, c.tail) << "line: " << c.line;
    }
}

} // namespace
