// The three programs as Windows programs under Wine, with COMSPEC at the
// recording interpreter: the command lines exactly as cmd.exe would get them,
// standard output and standard error in text mode (CR LF), the files left.
#include "argrun_cases.h"
#include "option_cases.h"
#include "sheetrun_cases.h"
#include "windows_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>
#include <windows.h>

using testsupport::Scratch;
using namespace wintest;

namespace {

using sheetrun_cases::blank_form;
using sheetrun_cases::form;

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
    EXPECT_EQ(run.result.err, "sheetnew: takes no arguments; 1 given, not used\r\n");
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

// Rows of this build only, beside the shared table.
const sheetrun_cases::Case windows_sheetrun_cases[] = {
    {"missing_form", std::nullopt, sheetrun_cases::opening,
     "sheetrun: odrform.txt: No such file or directory\n"},
};

class WindowsSheetrun : public testing::TestWithParam<sheetrun_cases::Case> {};

// Standard output and standard error are in text mode, and cmd.exe gets each
// line without its closing newline.
TEST_P(WindowsSheetrun, RunsTheChainForTheForm) {
    const sheetrun_cases::Case &c = GetParam();
    Scratch dir;
    if (c.form)
        dir.write("odrform.txt", *c.form);
    dir.write("data.txt", "an apple a day\n");

    testsupport::Recorded run = run_recorded(SHEETRUN_EXE, {}, dir);
    EXPECT_EQ(run.commands, expected_cmd_lines(c.steps));
    EXPECT_EQ(run.result.out, expected_out_crlf(c.steps));
    EXPECT_EQ(run.result.err, crlf(c.err));
    EXPECT_EQ(run.result.status, 1);
    // The form, read whole and closed before the chain, is gone at once.
    EXPECT_EQ(dir.list(), Lines{"data.txt"}) << "form and temp.txt are gone";
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowsSheetrun, testing::ValuesIn(sheetrun_cases::cases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(WindowsForms, WindowsSheetrun, testing::ValuesIn(windows_sheetrun_cases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Encodings, WindowsSheetrun,
                         testing::ValuesIn(sheetrun_cases::encoding_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Where there is no form to run, nothing beyond the sweep runs, and what
// stands at odrform.txt is kept.
struct NoForm {
    const char *name;
    void (*make)(const Scratch &);
    const char *err;
};

const NoForm no_forms[] = {
    {"a_directory",
     [](const Scratch &d) {
         ASSERT_TRUE(CreateDirectoryA(d.file("odrform.txt").c_str(), nullptr));
     },
     "sheetrun: odrform.txt: Is a directory\r\n"},
    // An order and then 5 GiB of nothing, sparse on the Unix side: refused
    // by its size, neither read nor copied anywhere.
    {"five_gib_after_an_order",
     [](const Scratch &d) {
         d.write("odrform.txt", form("EZ", "data.txt\r\napple\r\n"));
         std::filesystem::resize_file(d.file("odrform.txt"), 5LL << 30);
     },
     "sheetrun: odrform.txt: over 2 MiB, too large for an order form\r\n"},
};

void PrintTo(const NoForm &row, std::ostream *os) {
    *os << row.name;
}

class WindowsSheetrunNoForm : public testing::TestWithParam<NoForm> {};

TEST_P(WindowsSheetrunNoForm, StopsAfterTheSweep) {
    Scratch dir;
    GetParam().make(dir);
    const std::vector<std::string> before = dir.list();
    testsupport::Recorded run = run_recorded(SHEETRUN_EXE, {}, dir);
    EXPECT_EQ(run.commands, Lines{"cleanup 30"});
    EXPECT_EQ(run.result.out, "> cleanup 30\r\nBefore files sweeped.\r\n");
    EXPECT_EQ(run.result.err, GetParam().err);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(dir.list(), before) << "the form is kept";
}

INSTANTIATE_TEST_SUITE_P(WindowsSheetrunForm, WindowsSheetrunNoForm, testing::ValuesIn(no_forms),
                         [](const auto &info) { return std::string(info.param.name); });

// --- the options ------------------------------------------------------------

class WindowsOptions : public testing::TestWithParam<option_cases::Option> {};

// An option answers alone, in text mode: no form is touched and nothing runs.
TEST_P(WindowsOptions, AnswerAloneOrAreSaidNotToBeUsed) {
    const option_cases::Option &c = GetParam();
    Scratch dir;
    dir.write("odrform.txt", option_cases::filled_in);
    dir.write("data.txt", "an apple a day\n");
    testsupport::Recorded run = run_recorded(c.program, c.args, dir);
    if (c.usage) {
        EXPECT_EQ(run.result.out.rfind(crlf(c.out), 0), 0u) << run.result.out;
    } else {
        EXPECT_EQ(run.result.out, crlf(c.out));
    }
    EXPECT_EQ(run.result.err, crlf(c.err));
    EXPECT_EQ(run.result.status, c.status);
    EXPECT_EQ(run.commands, expected_cmd_lines(c.steps));
    if (c.form) {
        EXPECT_EQ(dir.read("odrform.txt"), *c.form);
    } else {
        EXPECT_FALSE(dir.exists("odrform.txt")) << "the run deleted the form";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsOptions, testing::ValuesIn(option_cases::cases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- argrun -----------------------------------------------------------------

class WindowsArgrun : public testing::TestWithParam<argrun_cases::Case> {};

// Standard output and standard error are in text mode, and cmd.exe gets each
// line without its closing newline.
TEST_P(WindowsArgrun, RunsTheChainForItsArguments) {
    const argrun_cases::Case &c = GetParam();
    Scratch dir;
    dir.write("data.txt", "apple pie\n");
    dir.write("temp.txt", "left by an earlier run\n");
    testsupport::Recorded run = run_recorded(ARGRUN_EXE, c.args, dir);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.commands, expected_cmd_lines(c.steps));
    EXPECT_EQ(run.result.out,
              c.steps.empty() ? crlf(argrun_cases::banner) : expected_out_crlf(c.steps));
    EXPECT_EQ(run.result.err, crlf(c.err));
    EXPECT_EQ(dir.list(), c.steps.empty() ? (Lines{"data.txt", "temp.txt"}) : Lines{"data.txt"});
}

INSTANTIATE_TEST_SUITE_P(Arguments, WindowsArgrun, testing::ValuesIn(argrun_cases::cases),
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
