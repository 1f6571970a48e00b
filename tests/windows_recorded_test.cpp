// The three programs as Windows programs under Wine, with COMSPEC at the
// recording interpreter: the command lines exactly as cmd.exe would get them,
// standard output and standard error in text mode (CR LF), the files left.
#include "windows_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <windows.h>

using testsupport::Scratch;
using namespace wintest;

namespace {

const std::string stars(30, '*');
const std::string s30(30, ' ');
const std::string blank_form = stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars +
                               "\r\nEZ/TR" + std::string(25, ' ') + "\r\n" + s30 + "\r\n" + s30 +
                               "\r\n" + s30 + "\r\n" + stars + "\r\n";

DWORD attributes(const Scratch &dir, const std::string &name) {
    return GetFileAttributesA(dir.file(name).c_str());
}

void set_attributes(const Scratch &dir, const std::string &name, DWORD attrs) {
    ASSERT_TRUE(SetFileAttributesA(dir.file(name).c_str(), attrs)) << name;
}

// --- sheetnew ---------------------------------------------------------------

TEST(WindowsSheetnew, WritesTheSame256BytesAsEverywhere) {
    ASSERT_EQ(blank_form.size(), 256u);
    Scratch dir;
    testsupport::Recorded run = run_recorded(SHEETNEW_EXE, {"ignored"}, dir);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.commands, Lines{}) << "sheetnew starts nothing";
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
    EXPECT_EQ(dir.list(), Lines{"odrform.txt"});

    EXPECT_EQ(run_recorded(SHEETNEW_EXE, {}, dir).result.status, 1);
    EXPECT_EQ(dir.read("odrform.txt"), blank_form) << "a second run leaves one form";
}

// Cut to length zero in place, not deleted and created anew: a hidden form
// stays hidden.
TEST(WindowsSheetnew, ReplacesAFilledInFormKeepingItsAttributes) {
    Scratch dir;
    dir.write("odrform.txt", "*\r\nTR\r\ndata.txt\r\napple\r\npear\r\n" + std::string(400, '#'));
    set_attributes(dir, "odrform.txt", FILE_ATTRIBUTE_HIDDEN);
    testsupport::Recorded run = run_recorded(SHEETNEW_EXE, {}, dir);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
    EXPECT_EQ(attributes(dir, "odrform.txt") & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
}

TEST(WindowsSheetnew, LeavesAReadOnlyFormAsItWas) {
    Scratch dir;
    dir.write("odrform.txt", "TR\nmine\n");
    set_attributes(dir, "odrform.txt", FILE_ATTRIBUTE_READONLY);
    testsupport::Recorded run = run_recorded(SHEETNEW_EXE, {}, dir);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "sheetnew: odrform.txt: Permission denied\r\n");
    EXPECT_EQ(dir.read("odrform.txt"), "TR\nmine\n");
    EXPECT_NE(attributes(dir, "odrform.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    set_attributes(dir, "odrform.txt", FILE_ATTRIBUTE_NORMAL); // so that it can be cleared away
}

TEST(WindowsSheetnew, SaysWhenTheFormIsADirectory) {
    Scratch dir;
    ASSERT_TRUE(CreateDirectoryA(dir.file("odrform.txt").c_str(), nullptr));
    testsupport::Recorded run = run_recorded(SHEETNEW_EXE, {}, dir);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.err, "sheetnew: odrform.txt: Is a directory\r\n");
    EXPECT_EQ(dir.list(), Lines{"odrform.txt"});
}

// --- sheetrun ---------------------------------------------------------------

const Steps sheetrun_opening = {command("cleanup 30"), say("Before files sweeped.\n")};
const Steps sheetrun_closing = {command("del odrform.txt"), say("Process Finished.\n"),
                                command("del temp.txt"), command("dir *.txt | more"),
                                command("pause\n")};
Steps tool(const std::string &line) {
    return {say(line + "\n"), command("pause"), command(line)};
}

std::string form(const std::string &op, const std::string &rest) {
    return stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars + "\r\n" + op + "\r\n" + rest;
}

const std::string x49(49, 'x');

struct SheetrunCase {
    const char *name;
    std::optional<std::string> form; // none: no odrform.txt at all
    Steps steps;
    std::string err; // as the program writes it, before CR LF
};

const SheetrunCase sheetrun_cases[] = {
    {"blank_form", blank_form,
     sheetrun_opening + tool("ref" + std::string(62, ' ')) +
         tool("ez temp.txt" + std::string(31, ' ')) + sheetrun_closing,
     ""},
    {"ez_order", form("EZ", "data.txt\r\napple\r\n" + stars + "\r\n"),
     sheetrun_opening + tool("ref data.txt apple") + tool("ez temp.txt apple") + sheetrun_closing,
     ""},
    {"tr_order", form("TR", "data.txt\r\napple\r\npear\r\n" + stars + "\r\n"),
     sheetrun_opening + tool("ref data.txt apple") + tool("tr temp.txt apple pear") +
         sheetrun_closing,
     ""},
    {"lf_only_line_ends", "*\nTR\n data.txt\nred apple \npear\n",
     sheetrun_opening + tool("ref  data.txt red apple ") + tool("tr temp.txt red apple  pear") +
         sheetrun_closing,
     ""},
    {"lower_case_ez_selects_nothing", form("ez", "data.txt\r\napple\r\n"),
     sheetrun_opening + tool("ref data.txt apple") + sheetrun_closing, ""},
    {"unknown_operation_pauses_twice", form("XY", "data.txt\r\napple\r\npear\r\n"),
     sheetrun_opening + tool("ref data.txt apple") + sheetrun_closing, ""},
    {"filename_of_60_characters", form("TR", x49 + "0123456789a\r\napple\r\npear\r\n"),
     sheetrun_opening + tool("ref " + x49 + " 0123456789a") +
         tool("tr temp.txt 0123456789a apple") + sheetrun_closing,
     ""},
    {"header_of_49_asterisks", std::string(49, '*') + "\r\nEZ\r\ndata.txt\r\napple\r\n",
     sheetrun_opening + tool("ref EZ data.txt") + sheetrun_closing, ""},
    {"ctrl_z_before_keyword",
     form("EZ", "data.txt\r\n\x1a"
                "apple\r\n"),
     sheetrun_opening + sheetrun_closing, "sheetrun: odrform.txt: no keyword line\n"},
    {"tr_without_second_keyword_line", form("TR", "data.txt\r\napple\r\n"),
     sheetrun_opening + tool("ref data.txt apple") + sheetrun_closing,
     "sheetrun: odrform.txt: no second keyword line\n"},
    {"missing_form", std::nullopt, sheetrun_opening,
     "sheetrun: odrform.txt: No such file or directory\n"},
};

class WindowsSheetrun : public testing::TestWithParam<SheetrunCase> {};

TEST_P(WindowsSheetrun, RunsTheChainForTheForm) {
    const SheetrunCase &c = GetParam();
    Scratch dir;
    if (c.form)
        dir.write("odrform.txt", *c.form);
    dir.write("data.txt", "an apple a day\n");

    testsupport::Recorded run = run_recorded(SHEETRUN_EXE, {}, dir);
    EXPECT_EQ(run.commands, expected_lines(c.steps));
    EXPECT_EQ(run.result.out, expected_out(c.steps));
    EXPECT_EQ(run.result.err, crlf(c.err));
    EXPECT_EQ(run.result.status, 1);
    // The form was still open while the recorder deleted it.
    EXPECT_EQ(dir.list(), Lines{"data.txt"}) << "form and temp.txt are gone";
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowsSheetrun, testing::ValuesIn(sheetrun_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WindowsSheetrunForm, ADirectoryIsNoForm) {
    Scratch dir;
    ASSERT_TRUE(CreateDirectoryA(dir.file("odrform.txt").c_str(), nullptr));
    testsupport::Recorded run = run_recorded(SHEETRUN_EXE, {}, dir);
    EXPECT_EQ(run.commands, Lines{"cleanup 30"});
    EXPECT_EQ(run.result.out, "> cleanup 30\r\nBefore files sweeped.\r\n");
    EXPECT_EQ(run.result.err, "sheetrun: odrform.txt: Is a directory\r\n");
    EXPECT_EQ(run.result.status, 1);
}

// --- argrun -----------------------------------------------------------------

const std::string banner_rows = std::string(34, '*') + "\n";
const std::string banner = banner_rows + "** Order Form for Command Line. **\n" +
                           "** Please tune next sample. ******\n" + banner_rows +
                           "Usage : argrun EZ filename.txt keyword \n\n" +
                           "Usage : argrun TR filename.txt keyword1 kewword2 \n" + banner_rows +
                           "** Please write correctly.  ******\n" + banner_rows;

struct ArgrunCase {
    const char *name;
    Lines args;
    Steps steps; // empty: the banner, and nothing ran
    std::string err;
};

// `tools` between the fixed opening and closing lines; a line that the
// interpreter call turns down is left out of them and shows in `err` instead.
ArgrunCase ran(const char *name, Lines args, const Lines &tools, std::string err = "") {
    Steps steps = {command("cleanup 20"), say("Before files sweeped.\n"), command("pause")};
    for (const std::string &line : tools)
        steps.push_back(command(line));
    steps = steps + Steps{say("Process Finished.\n"), command("del temp.txt"),
                          command("dir *.txt | more"), command("pause\n")};
    return {name, std::move(args), steps, std::move(err)};
}

const std::string k110(110, 'k'), k111(111, 'k');
const std::string n106(106, 'n'), n107(107, 'n');
const std::string k300(300, 'k');

const ArgrunCase argrun_cases[] = {
    {"no_arguments", {}, {}, ""},
    {"one_argument", {"EZ"}, {}, ""},
    {"two_arguments", {"EZ", "data.txt"}, {}, ""},
    {"tr_without_second_keyword", {"TR", "data.txt", "apple"}, {}, ""},
    ran("ez", {"EZ", "data.txt", "apple"}, {"ref data.txt apple", "ez temp.txt apple"}),
    ran("tr_line_reaches_cmd_without_its_newline", {"TR", "data.txt", "apple", "pear"},
        {"ref data.txt apple", "tr temp.txt apple pear\n"}),
    ran("lower_tr", {"tr", "data.txt", "apple", "pear"},
        {"ref data.txt apple", "tr temp.txt apple pear\n"}),
    ran("mixed_case_ez", {"Ez", "data.txt", "apple"}, {"ref data.txt apple", "ez temp.txt apple"}),
    ran("first_letter_only", {"eq", "data.txt", "apple"},
        {"ref data.txt apple", "ez temp.txt apple"}),
    ran("neither_operation", {"X", "data.txt", "apple"}, {"ref data.txt apple"}),
    ran("ez_ignores_fourth_argument", {"EZ", "data.txt", "apple", "pear"},
        {"ref data.txt apple", "ez temp.txt apple"}),
    // Quoted on the command line; the spaces go into the lines, the quotes not.
    ran("spaces_kept_quotes_gone", {"TR", "my data.txt", " two words", "a\tb "},
        {"ref my data.txt  two words", "tr temp.txt  two words a\tb \n"}),
    ran("ref_line_of_123", {"EZ", "data.txt", k110},
        {"ref data.txt " + k110, "ez temp.txt " + k110}),
    ran("ref_line_of_124", {"EZ", "data.txt", k111}, {"ez temp.txt " + k111},
        "argrun: not run: longer than 123 characters: ref data.txt " + k111 + "\n"),
    // The closing newline counts, although cmd.exe never sees it.
    ran("tr_line_of_123_with_its_newline", {"TR", "d.txt", "old", n106},
        {"ref d.txt old", "tr temp.txt old " + n106 + "\n"}),
    ran("tr_line_of_124_with_its_newline", {"TR", "d.txt", "old", n107}, {"ref d.txt old"},
        "argrun: not run: longer than 123 characters: tr temp.txt old " + n107 + "\n"),
    ran("keyword_of_300", {"EZ", "data.txt", k300}, {},
        "argrun: not run: longer than 123 characters: ref data.txt " + k300 +
            "\nargrun: not run: longer than 123 characters: ez temp.txt " + k300 + "\n"),
    ran("operation_of_300", {"t" + k300, "d.txt", "a", "b"}, {"ref d.txt a", "tr temp.txt a b\n"}),
};

class WindowsArgrun : public testing::TestWithParam<ArgrunCase> {};

TEST_P(WindowsArgrun, RunsTheChainForItsArguments) {
    const ArgrunCase &c = GetParam();
    Scratch dir;
    dir.write("data.txt", "apple pie\n");
    dir.write("temp.txt", "left by an earlier run\n");
    testsupport::Recorded run = run_recorded(ARGRUN_EXE, c.args, dir);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.commands, expected_lines(c.steps));
    EXPECT_EQ(run.result.out, c.steps.empty() ? crlf(banner) : expected_out(c.steps));
    EXPECT_EQ(run.result.err, crlf(c.err));
    EXPECT_EQ(dir.list(), c.steps.empty() ? (Lines{"data.txt", "temp.txt"}) : Lines{"data.txt"});
}

INSTANTIATE_TEST_SUITE_P(Arguments, WindowsArgrun, testing::ValuesIn(argrun_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Spelled out once, so that a slip in the helpers above cannot hide the same
// slip in the program.
TEST(WindowsArgrunSpelledOut, TrRun) {
    Scratch dir;
    testsupport::Recorded run = run_recorded(ARGRUN_EXE, {"TR", "data.txt", "apple", "pear"}, dir);
    EXPECT_EQ(run.commands,
              (Lines{"cleanup 20", "pause", "ref data.txt apple", "tr temp.txt apple pear",
                     "del temp.txt", "dir *.txt | more", "pause"}));
    EXPECT_EQ(run.result.out, "> cleanup 20\r\n"
                              "Before files sweeped.\r\n"
                              "> pause\r\n"
                              "> ref data.txt apple\r\n"
                              "> tr temp.txt apple pear\r\n"
                              "Process Finished.\r\n"
                              "> del temp.txt\r\n"
                              "> dir *.txt | more\r\n"
                              "> pause\r\n");
}

// --- the interpreter that cannot be started ---------------------------------

struct NoInterpreter {
    const char *name;
    std::optional<std::string> comspec; // a name in the scratch directory, or as given
    std::string why;                    // behind the path COMSPEC names, if any
};

const NoInterpreter no_interpreters[] = {
    {"comspec_unset", std::nullopt, "COMSPEC not set"},
    {"comspec_empty", "", "COMSPEC not set"},
    {"comspec_missing", "nowhere.exe", "No such file or directory"},
    {"comspec_a_directory", "sub", "Permission denied"},
};

class WindowsNoInterpreter : public testing::TestWithParam<NoInterpreter> {};

// Nothing runs, not even a cmd.exe found elsewhere; every line is reported
// and the runs go on to their end.
TEST_P(WindowsNoInterpreter, EveryLineReportedAndTheRunGoesOn) {
    Scratch dir;
    ASSERT_TRUE(CreateDirectoryA(dir.file("sub").c_str(), nullptr));
    dir.write("odrform.txt", form("EZ", "data.txt\r\napple\r\n"));
    std::optional<std::string> comspec = GetParam().comspec;
    std::string why = GetParam().why;
    if (comspec && !comspec->empty()) {
        comspec = native(dir.file(*comspec));
        why = *comspec + ": " + why;
    }

    testsupport::Result r =
        testsupport::run({native(SHEETRUN_EXE), {}, dir.path(), "", {{"COMSPEC", comspec}}, 20});
    std::string err;
    for (const char *line :
         {"cleanup 30", "pause", "ref data.txt apple", "pause", "ez temp.txt apple",
          "del odrform.txt", "del temp.txt", "dir *.txt | more", "pause"})
        err += "sheetrun: not run: " + why + ": " + line + "\r\n";
    EXPECT_EQ(r.out, "Before files sweeped.\r\nref data.txt apple\r\nez temp.txt apple\r\n"
                     "Process Finished.\r\n");
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.exists("odrform.txt")) << "nothing could delete it";

    r = testsupport::run({native(ARGRUN_EXE),
                          {"TR", "data.txt", "apple", "pear"},
                          dir.path(),
                          "",
                          {{"COMSPEC", comspec}},
                          20});
    err.clear();
    for (const char *line : {"cleanup 20", "pause", "ref data.txt apple", "tr temp.txt apple pear",
                             "del temp.txt", "dir *.txt | more", "pause"})
        err += "argrun: not run: " + why + ": " + line + "\r\n";
    EXPECT_EQ(r.out, "Before files sweeped.\r\nProcess Finished.\r\n");
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Comspec, WindowsNoInterpreter, testing::ValuesIn(no_interpreters),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
