// The programs under Wine with Wine's own cmd.exe as the interpreter and the
// stand-in tools, built for Windows, first on PATH: the whole chain, and the
// values that cmd.exe would take for operators.
#include "encodings.h"
#include "windows_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <windows.h>

using testsupport::Result;
using testsupport::Scratch;
using namespace wintest;

namespace {

// Wine's cmd.exe words its prompt so; DOS says "Press any key to continue . . ."
// and ends the line after the key, which Wine does not when no console reads it.
const std::string prompt = "Press any key to continue... ";

class WithCmd : public testing::Test {
  protected:
    void SetUp() override {
        const char *comspec = std::getenv("COMSPEC");
        ASSERT_TRUE(comspec != nullptr && *comspec != '\0') << "the Wine prefix names no cmd.exe";
        ASSERT_NE(GetFileAttributesA(comspec), INVALID_FILE_ATTRIBUTES) << comspec;
    }

    // Standard input is a file, never a console: every pause passes on.
    Result run(const std::string &program, const Lines &args,
               std::map<std::string, std::optional<std::string>> env = {}) const {
        const char *path = std::getenv("PATH");
        env["PATH"] = native(TOOLS_DIR) + ";" + (path ? path : "");
        return testsupport::run({native(program), args, dir.path(), "", env, 30});
    }

    Scratch dir;
};

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// True when `pieces` appear in `text` in this order.
::testing::AssertionResult in_order(const std::string &text, const Lines &pieces) {
    size_t at = 0;
    for (const std::string &piece : pieces) {
        size_t found = text.find(piece, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "missing, or out of order: \"" << piece << "\" in:\n"
                   << text;
        at = found + piece.size();
    }
    return ::testing::AssertionSuccess();
}

// The files that dir's listing names, as "SIZE NAME". A file's line is read
// by what it ends with, its size and its name; before them stand its date and
// time, in whatever form the prefix's locale gives them (one digit or two for
// the day, the month and the hour, a 12- or a 24-hour clock), and they are
// only told apart from the summary lines by the date's separator.
Lines listed(const std::string &out) {
    static const std::regex entry(
        R"((?:^|\n) *\d+[/.-]\d+[/.-]\d+ +[^\r\n]*? +([\d,]+) +([^ \r\n]+)\r)");
    Lines files;
    for (std::sregex_iterator it(out.begin(), out.end(), entry), end; it != end; ++it)
        files.push_back((*it)[1].str() + " " + (*it)[2].str());
    return files;
}

std::string sample() {
    return testsupport::read_file(native(EXAMPLES_DIR "/sample.txt"));
}

// The blank form from sheetnew, filled in the way a user's editor would.
std::string filled_in(std::string form, const Lines &values) {
    std::string out;
    size_t line = 0, from = 0, end;
    while ((end = form.find("\r\n", from)) != std::string::npos) {
        bool replaced = line >= 3 && line - 3 < values.size();
        out += (replaced ? values[line - 3] : form.substr(from, end - from)) + "\r\n";
        from = end + 2;
        ++line;
    }
    return out;
}

TEST_F(WithCmd, SheetrunRunsTheWholeChain) {
    dir.write("sample.txt", sample());
    EXPECT_EQ(run(SHEETNEW_EXE, {}).status, 1);
    dir.write("odrform.txt",
              filled_in(dir.read("odrform.txt"), {"TR", "sample.txt", "apple", "pear"}));

    Result r = run(SHEETRUN_EXE, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(
        in_order(r.out, {"Before files sweeped.\r\n", "ref sample.txt apple\r\n", prompt,
                         "ref: 3 line(s) written to temp.txt\r\n", "tr temp.txt apple pear\r\n",
                         prompt, "tr: 3 line(s) written to result.txt\r\n", "Process Finished.\r\n",
                         "Directory of ", prompt}));
    EXPECT_EQ(count(r.out, prompt), 3u);
    // The form and temp.txt are gone before the listing, as on DOS.
    EXPECT_EQ(listed(r.out), (Lines{"136 result.txt", "235 sample.txt"}));
    EXPECT_EQ(dir.list(), (Lines{"result.txt", "sample.txt"}));
    EXPECT_EQ(dir.read("result.txt"), "An pear tree stands by the gate.\r\n"
                                      "Every pear picked in the morning goes to market.\r\n"
                                      "The last pear of the season is kept for the table.\r\n");
}

TEST_F(WithCmd, ArgrunRunsTheWholeChain) {
    dir.write("sample.txt", sample());
    dir.write("notes.txt", "kept\n");
    // A day, a month and an hour of one digit and of two, whatever today is.
    testsupport::set_mtime(dir.file("notes.txt"), 2026, 1, 4, 9, 5);
    testsupport::set_mtime(dir.file("sample.txt"), 2026, 12, 22, 13, 43);
    Result r = run(ARGRUN_EXE, {"EZ", "sample.txt", "apple"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(in_order(r.out, {"Before files sweeped.\r\n" + prompt +
                                     "ref: 3 line(s) written to temp.txt\r\n"
                                     "An [apple] tree stands by the gate.\r\n"
                                     "Every [apple] picked in the morning goes to market.\r\n"
                                     "The last [apple] of the season is kept for the table.\r\n"
                                     "Process Finished.\r\n",
                                 "Directory of ", prompt}));
    EXPECT_EQ(count(r.out, prompt), 2u);
    EXPECT_EQ(listed(r.out), (Lines{"5 notes.txt", "235 sample.txt"}));
    EXPECT_EQ(dir.list(), (Lines{"notes.txt", "sample.txt"}));
}

// tr's line ends in a newline; tr must not get it as the end of its last
// argument, or every line it writes would be broken in two.
// cmd.exe looks for a command in the current folder before PATH, as
// COMMAND.COM did, so a cleanup.cmd beside the files runs in place of the
// tool. Windows leaves the folder out where NoDefaultCurrentDirectoryInExePath
// is set; Wine's cmd.exe (8.0) does not look at it.
TEST_F(WithCmd, ACommandBesideTheFilesRunsInPlaceOfTheTool) {
    bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    dir.write("sample.txt", sample());
    dir.write("cleanup.cmd", "@echo cleanup.cmd beside the files, given %1\r\n");
    const std::string local = "cleanup.cmd beside the files, given 20\r\n";
    for (bool turned_off : {false, true}) {
        SCOPED_TRACE(turned_off ? "NoDefaultCurrentDirectoryInExePath set" : "as it comes");
        Result r = run(ARGRUN_EXE, {"EZ", "sample.txt", "apple"},
                       {{"NoDefaultCurrentDirectoryInExePath",
                         turned_off ? std::optional<std::string>("1") : std::nullopt}});
        EXPECT_EQ(r.status, 1);
        if (!turned_off || wine)
            EXPECT_TRUE(in_order(r.out, {local, "Before files sweeped.\r\n", "ref: 3 line(s)"}));
        else
            EXPECT_EQ(r.out.find(local), std::string::npos) << r.out;
    }
}

TEST_F(WithCmd, ArgrunTrGetsNoNewlineInItsKeyword) {
    dir.write("sample.txt", sample());
    Result r = run(ARGRUN_EXE, {"TR", "sample.txt", "apple", "plum"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("result.txt"), "An plum tree stands by the gate.\r\n"
                                      "Every plum picked in the morning goes to market.\r\n"
                                      "The last plum of the season is kept for the table.\r\n");
    EXPECT_EQ(listed(r.out), (Lines{"136 result.txt", "235 sample.txt"}));
}

// A value holding a line break would reach the tools whole through cmd.exe,
// where a DOS command line could hold none: such a line is not run.
TEST_F(WithCmd, ArgrunLineWithALineBreakIsNotRun) {
    dir.write("sample.txt", sample());
    Result r = run(ARGRUN_EXE, {"TR", "sample.txt", "apple", "plum\npear"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "argrun: not run: holds a line break: tr temp.txt apple plum\r\n");
    EXPECT_TRUE(in_order(r.out, {"ref: 3 line(s) written to temp.txt\r\nProcess Finished.\r\n",
                                 "Directory of ", prompt}));
    EXPECT_EQ(listed(r.out), Lines{"235 sample.txt"});
    EXPECT_EQ(dir.list(), Lines{"sample.txt"});
}

// Through cmd.exe and into the tools, file names and keywords in any script
// arrive as they were given.
TEST_F(WithCmd, ArgrunValuesInAnyScriptReachTheTools) {
    dir.write("日本語Ωmega.txt", "東京 и Ωmega\nnothing here\nпривет 😀 東京\n");
    Result r = run(ARGRUN_EXE, {"EZ", "日本語Ωmega.txt", "東京"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(in_order(r.out, {"ref: 2 line(s) written to temp.txt\r\n"
                                 "[東京] и Ωmega\r\n"
                                 "привет 😀 [東京]\r\n"
                                 "Process Finished.\r\n"}));

    r = run(ARGRUN_EXE, {"TR", "日本語Ωmega.txt", "😀", "Ελλάδα"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("result.txt"), "привет Ελλάδα 東京\r\n");
    EXPECT_EQ(dir.list(), (Lines{"result.txt", "日本語Ωmega.txt"}));
}

TEST_F(WithCmd, SheetrunFormsAsEditorsSaveThemReachTheTools) {
    dir.write("café.txt", "un café noir\nthé\n");
    const std::u16string form16 = u"*\r\nEZ\r\ncafé.txt\r\ncafé\r\n";
    for (const std::string &form :
         {encodings::utf8_mark + "*\r\nEZ\r\ncafé.txt\r\ncafé\r\n", encodings::utf16(form16, true),
          encodings::utf16(form16, false), std::string("*\r\nEZ\r\ncaf\x82.txt\r\ncaf\x82\r\n")}) {
        dir.write("odrform.txt", form);
        Result r = run(SHEETRUN_EXE, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(in_order(r.out, {"ref café.txt café\r\n", prompt,
                                     "ref: 1 line(s) written to temp.txt\r\n",
                                     "ez temp.txt café\r\n", prompt, "un [café] noir\r\n"}));
        EXPECT_EQ(dir.list(), Lines{"café.txt"});
    }
}

// --- values that cmd.exe would act on ---------------------------------------

struct Hostile {
    const char *name;
    std::string value;
    char refused; // the character named in the refusal; 0: the value goes through
};

void PrintTo(const Hostile &h, std::ostream *os) {
    *os << h.value;
}

// With ref refused there is no temp.txt for "del temp.txt"; this is how
// Wine's cmd.exe says so (DOS: "File not found").
const std::string no_temp_txt = "temp.txt: File Not Found\r\n";

const Hostile hostile[] = {
    {"ampersand", "a&echo INJECTED>hacked.txt", '&'},
    {"pipe", "a|echo INJECTED>hacked.txt", '|'},
    {"redirect_out", "a>hacked.txt", '>'},
    {"redirect_in", "a<sample.txt", '<'},
    {"variable", "%COMSPEC%", '%'},
    {"caret", "a^&echo INJECTED", '^'},
    {"open_paren", "(echo INJECTED)", '('},
    {"close_paren", "a)&echo INJECTED", ')'},
    {"delayed_variable", "!COMSPEC!", '!'},
    {"quoted_ampersand", "\"a&echo INJECTED\"", '&'},
    // Separators and quotes to cmd.exe, shell syntax elsewhere: harmless here,
    // they reach the tool as they are.
    {"semicolon", "a;echo", 0},
    {"comma_equals", "a,b=c", 0},
    {"dollar", "$HOME", 0},
    {"backquotes", "`echo`", 0},
    // Look-alikes, which a best-fit conversion to a code page would turn into
    // the operators: cmd.exe gets them as they are, and so do the tools.
    {"fullwidth_ampersand", "a＆echo", 0},
    {"fullwidth_pipe", "a｜echo", 0},
    {"fullwidth_redirect_out", "a＞hacked.txt", 0},
    {"fullwidth_redirect_in", "a＜sample.txt", 0},
    {"fullwidth_caret", "a＾＆echo", 0},
    {"fullwidth_variable", "％COMSPEC％", 0},
    {"fullwidth_delayed_variable", "！COMSPEC！", 0},
    {"fullwidth_quotes", "＂q＆echo＂", 0},
    {"small_ampersand_and_percent", "a﹠echo﹪PATH﹪", 0},
    {"angle_brackets", "a〈b〉c‹d›", 0},
    {"curly_quotes_and_click", "“a”ǃecho", 0},
    {"modifier_caret", "aˆ＆echo", 0},
};

class HostileUnderCmd : public WithCmd, public testing::WithParamInterface<Hostile> {
  protected:
    // Every value stands in the sample, so that ez shows where one got through.
    void SetUp() override {
        WithCmd::SetUp();
        std::string text;
        for (const Hostile &h : hostile)
            text += "line " + h.value + " end\n";
        dir.write("data.txt", text);
    }

    void expect_nothing_extra(const Result &r) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.list(), Lines{"data.txt"}) << "no file appeared, temp.txt is gone";
        EXPECT_EQ(count("\n" + r.out, "\nINJECTED\r\n"), 0u) << r.out;
        EXPECT_TRUE(in_order(r.out, {"Process Finished.\r\n", "Directory of ", prompt}));
        EXPECT_EQ(listed(r.out).size(), 1u) << r.out;
    }

    std::string refusal(const char *prog, const std::string &line) {
        return std::string(prog) + ": not run: holds '" + GetParam().refused +
               "', which cmd.exe would act on: " + line + "\r\n";
    }

    std::string shown() const { return "line [" + GetParam().value + "] end\r\n"; }
};

TEST_P(HostileUnderCmd, ArgrunKeyword) {
    const std::string &value = GetParam().value;
    Result r = run(ARGRUN_EXE, {"EZ", "data.txt", value});
    expect_nothing_extra(r);
    if (GetParam().refused) {
        EXPECT_EQ(r.err, refusal("argrun", "ref data.txt " + value) +
                             refusal("argrun", "ez temp.txt " + value) + no_temp_txt);
    } else {
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(in_order(r.out, {"ref: 1 line(s) written to temp.txt\r\n" + shown()}));
    }
}

TEST_P(HostileUnderCmd, SheetrunFormValue) {
    const std::string &value = GetParam().value;
    dir.write("odrform.txt", "*\r\nEZ\r\ndata.txt\r\n" + value + "\r\n");
    Result r = run(SHEETRUN_EXE, {});
    expect_nothing_extra(r);
    EXPECT_TRUE(
        in_order(r.out, {"ref data.txt " + value + "\r\n", "ez temp.txt " + value + "\r\n"}))
        << "the echo shows the line all the same";
    if (GetParam().refused) {
        EXPECT_EQ(r.err, refusal("sheetrun", "ref data.txt " + value) +
                             refusal("sheetrun", "ez temp.txt " + value) + no_temp_txt);
    } else {
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(in_order(r.out, {"ref: 1 line(s) written to temp.txt\r\n", shown()}));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, HostileUnderCmd, testing::ValuesIn(hostile),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
