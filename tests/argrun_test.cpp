// argrun as a real process in a scratch directory, with the recording
// interpreter standing in for the command interpreter.
#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>

using testsupport::Result;
using testsupport::Scratch;
using Lines = std::vector<std::string>;

namespace {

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

const std::string data_txt = "apple pie\npear tart\n";
const std::string stale_temp = "left by an earlier run\n";

using testsupport::Recorded;

Recorded argrun_recorded(const Scratch &dir, const Lines &args) {
    return testsupport::run_recorded(
        {ARGRUN_EXE, args, dir.path(), "", {{"COMSPEC", RECORDER_EXE}}, 10});
}

std::string without_newline(std::string line) {
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// What the recorder shows for a line that ran.
std::string shown(const std::string &line) {
    return "> " + without_newline(line) + "\n";
}

std::string not_run(const std::string &line) {
    return "argrun: not run: longer than 123 characters: " + without_newline(line) + "\n";
}

struct Case {
    const char *name;
    Lines args;
    Lines lines; // empty: the banner, and nothing ran
    std::string out;
    std::string err;
};

Case banner_only(const char *name, Lines args) {
    return {name, std::move(args), {}, banner, ""};
}

// A whole run with `tools` (ref, ez, tr) between the fixed opening and closing
// lines; a tool line too long to hand on is refused on standard error instead,
// and the rest of the run does not notice.
Case ran(const char *name, Lines args, const Lines &tools) {
    Case c{name, std::move(args), {"cleanup 20", "pause"}, "", ""};
    c.out = shown("cleanup 20") + "Before files sweeped.\n" + shown("pause");
    for (const std::string &line : tools) {
        if (line.size() > 123) {
            c.err += not_run(line);
        } else {
            c.lines.push_back(line);
            c.out += shown(line);
        }
    }
    c.lines.insert(c.lines.end(), {"del temp.txt", "dir *.txt | more", "pause\n"});
    c.out += "Process Finished.\n" + shown("del temp.txt") + shown("dir *.txt | more") +
             shown("pause\n");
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
    ran("arguments_holding_spaces", {"TR", "my data.txt", " two words", "a\tb "},
        {"ref my data.txt  two words", "tr temp.txt  two words a\tb \n"}),
    ran("ref_line_of_123", {"EZ", "data.txt", k110},
        {"ref data.txt " + k110, "ez temp.txt " + k110}),
    // ref's line is one too long while ez's just fits.
    ran("ref_line_of_124", {"EZ", "data.txt", k111},
        {"ref data.txt " + k111, "ez temp.txt " + k111}),
    // The closing newline counts: 123 characters before it are one too many.
    ran("tr_line_of_123_with_newline", {"TR", "d.txt", "old", n106},
        {"ref d.txt old", "tr temp.txt old " + n106 + "\n"}),
    ran("tr_line_of_124_with_newline", {"TR", "d.txt", "old", n107},
        {"ref d.txt old", "tr temp.txt old " + n107 + "\n"}),
    // checkcmd keeps 256 characters at most; the first one still counts.
    ran("operation_of_300", {e300, "data.txt", "apple"},
        {"ref data.txt apple", "ez temp.txt apple"}),
    ran("keyword_of_300", {"TR", "data.txt", k300, "pear"},
        {"ref data.txt " + k300, "tr temp.txt " + k300 + " pear\n"}),
    ran("file_name_of_300", {"EZ", f300, "apple"}, {"ref " + f300 + " apple", "ez temp.txt apple"}),
};

class ArgrunRecorded : public testing::TestWithParam<Case> {};

TEST_P(ArgrunRecorded, RunsTheChainForItsArguments) {
    const Case &c = GetParam();
    Scratch dir;
    dir.write("data.txt", data_txt);
    dir.write("temp.txt", stale_temp);
    Recorded rec = argrun_recorded(dir, c.args);
    EXPECT_EQ(rec.result.signal, 0);
    EXPECT_EQ(rec.result.status, 1);
    EXPECT_EQ(rec.commands, c.lines);
    EXPECT_EQ(rec.result.out, c.out);
    EXPECT_EQ(rec.result.err, c.err);
    EXPECT_EQ(dir.read("data.txt"), data_txt);
    if (c.lines.empty()) {
        EXPECT_EQ(dir.list(), (Lines{"data.txt", "temp.txt"}));
        EXPECT_EQ(dir.read("temp.txt"), stale_temp);
    } else {
        EXPECT_EQ(dir.list(), Lines{"data.txt"});
    }
}

INSTANTIATE_TEST_SUITE_P(argrun, ArgrunRecorded, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The table builds its expectations; this one spells a whole run out, so that
// a slip in those helpers cannot hide the same slip in the program.
TEST(argrun, EzRunSpelledOut) {
    Scratch dir;
    dir.write("data.txt", data_txt);
    Recorded rec = argrun_recorded(dir, {"ez", "data.txt", "pear"});
    EXPECT_EQ(rec.result.status, 1);
    EXPECT_EQ(rec.commands, (Lines{"cleanup 20", "pause", "ref data.txt pear", "ez temp.txt pear",
                                   "del temp.txt", "dir *.txt | more", "pause\n"}));
    EXPECT_EQ(rec.result.out, "> cleanup 20\n"
                              "Before files sweeped.\n"
                              "> pause\n"
                              "> ref data.txt pear\n"
                              "> ez temp.txt pear\n"
                              "Process Finished.\n"
                              "> del temp.txt\n"
                              "> dir *.txt | more\n"
                              "> pause\n");
    EXPECT_EQ(rec.result.err, "");
}

// Guards the banner literal above: the asterisk rows and the framed lines are
// 34 wide, and both usage lines end in a space.
TEST(argrun, BannerLiteralHasItsWidths) {
    Lines rows;
    for (size_t start = 0; start < banner.size();) {
        size_t end = banner.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        rows.push_back(banner.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(rows.size(), 10u);
    for (size_t i : {0, 1, 2, 3, 7, 8, 9})
        EXPECT_EQ(rows[i].size(), 34u) << rows[i];
    EXPECT_EQ(rows[5], "");
    for (size_t i : {4, 6})
        EXPECT_EQ(rows[i].back(), ' ') << rows[i];
}

// With no interpreter to start, every line is reported and skipped, but the
// messages and the exit status are those of a whole run.
TEST(argrun, InterpreterThatCannotStart) {
    Scratch dir;
    std::string missing = dir.file("no-such-interpreter");
    Result r = testsupport::run({ARGRUN_EXE,
                                 {"TR", "data.txt", "apple", "pear"},
                                 dir.path(),
                                 "",
                                 {{"COMSPEC", missing}},
                                 10});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Before files sweeped.\nProcess Finished.\n");
    std::string err;
    for (const char *line : {"cleanup 20", "pause", "ref data.txt apple", "tr temp.txt apple pear",
                             "del temp.txt", "dir *.txt | more", "pause"})
        err += "argrun: not run: " + missing + ": No such file or directory: " + line + "\n";
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(dir.list(), Lines{});
}

// The whole chain on the built-in interpreter and the stand-in tools, with a
// temp.txt from an interrupted run 25 minutes ago: "cleanup 20" sweeps it
// (cleanup 30 would not). Both pauses pass on at the end of standard input.
struct ChainCase {
    const char *name;
    Lines args;
    std::string tools_out; // what ref and ez or tr print
    Lines left;            // the files afterwards
    std::string result;    // result.txt, when tr wrote one
};

const std::string notes_txt = "apple pie\npear tart\nan apple a day\n";

const ChainCase chain_cases[] = {
    {"tr",
     {"TR", "notes.txt", "apple", "plum"},
     "ref: 2 line(s) written to temp.txt\ntr: 2 line(s) written to result.txt\n",
     {"notes.txt", "result.txt"},
     "plum pie\nan plum a day\n"},
    {"ez",
     {"ez", "notes.txt", "apple"},
     "ref: 2 line(s) written to temp.txt\n[apple] pie\nan [apple] a day\n",
     {"notes.txt"},
     ""},
};

class ArgrunChain : public testing::TestWithParam<ChainCase> {};

TEST_P(ArgrunChain, RunsTheToolsAndListsWhatIsLeft) {
    const ChainCase &c = GetParam();
    Scratch dir;
    dir.write("notes.txt", notes_txt);
    dir.write("temp.txt", "left by an interrupted run\n");
    std::filesystem::last_write_time(dir.file("temp.txt"),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::minutes(25));
    const char *path = std::getenv("PATH");
    Result r = testsupport::run(
        {ARGRUN_EXE,
         c.args,
         dir.path(),
         "",
         {{"COMSPEC", std::nullopt}, {"PATH", std::string(TOOLS_DIR) + ":" + (path ? path : "")}},
         20});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");

    const std::string head = "cleanup: removed stale temp.txt\n"
                             "Before files sweeped.\n"
                             "Press any key to continue . . .\n" +
                             c.tools_out + "Process Finished.\n\n Directory of " + dir.path() +
                             "\n\n";
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    std::string listing = r.out.substr(head.size());
    std::string pattern =
        testsupport::listing_pattern(dir, c.left) + "Press any key to continue \\. \\. \\.\n";
    EXPECT_TRUE(std::regex_match(listing, std::regex(pattern))) << listing;

    EXPECT_EQ(dir.list(), c.left);
    EXPECT_EQ(dir.read("notes.txt"), notes_txt);
    if (!c.result.empty()) {
        EXPECT_EQ(dir.read("result.txt"), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(argrun, ArgrunChain, testing::ValuesIn(chain_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
