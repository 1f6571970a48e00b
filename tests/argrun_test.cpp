// argrun as a real process in a scratch directory, with the recording
// interpreter standing in for the command interpreter.
#include "argrun_cases.h"
#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>

using testsupport::Result;
using testsupport::Scratch;

namespace {

using namespace argrun_cases;

const std::string data_txt = "apple pie\npear tart\n";
const std::string stale_temp = "left by an earlier run\n";

using testsupport::Recorded;

Recorded argrun_recorded(const Scratch &dir, const Lines &args) {
    return testsupport::run_recorded(
        {ARGRUN_EXE, args, dir.path(), "", {{"COMSPEC", RECORDER_EXE}}, 10});
}

class ArgrunRecorded : public testing::TestWithParam<Case> {};

// The streams carry the program's output as it is, and the interpreter call
// gets each line whole.
TEST_P(ArgrunRecorded, RunsTheChainForItsArguments) {
    const Case &c = GetParam();
    Scratch dir;
    dir.write("data.txt", data_txt);
    dir.write("temp.txt", stale_temp);
    Recorded rec = argrun_recorded(dir, c.args);
    EXPECT_EQ(rec.result.signal, 0);
    EXPECT_EQ(rec.result.status, 1);
    EXPECT_EQ(rec.commands, expected_lines(c.steps));
    EXPECT_EQ(rec.result.out, c.steps.empty() ? banner : expected_out(c.steps));
    EXPECT_EQ(rec.result.err, c.err);
    EXPECT_EQ(dir.read("data.txt"), data_txt);
    if (c.steps.empty()) {
        EXPECT_EQ(dir.list(), (Lines{"data.txt", "temp.txt"}));
        EXPECT_EQ(dir.read("temp.txt"), stale_temp);
    } else {
        EXPECT_EQ(dir.list(), Lines{"data.txt"});
    }
}

INSTANTIATE_TEST_SUITE_P(argrun, ArgrunRecorded, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Where values are bytes, a byte that is part of no UTF-8 character is one
// character, as in the form's pieces: 55 overlong forms C0 80 are 110, and
// 53 letters cut short to E6 97 are 106.
const std::string overlong = times("\xC0\x80", 55), cut_short = times("\xE6\x97", 53);
const Case byte_limit_cases[] = {
    ran("ref_line_of_123_overlong", {"EZ", "data.txt", overlong},
        {"ref data.txt " + overlong, "ez temp.txt " + overlong}, bytes),
    ran("ref_line_of_124_overlong", {"EZ", "data.txt", overlong + "\x80"},
        {"ref data.txt " + overlong + "\x80", "ez temp.txt " + overlong + "\x80"}, bytes),
    ran("tr_line_of_123_cut_short", {"TR", "d.txt", "old", cut_short},
        {"ref d.txt old", "tr temp.txt old " + cut_short + "\n"}, bytes),
    ran("tr_line_of_124_cut_short", {"TR", "d.txt", "old", cut_short + "\xE6"},
        {"ref d.txt old", "tr temp.txt old " + cut_short + "\xE6\n"}, bytes),
};

INSTANTIATE_TEST_SUITE_P(bytes, ArgrunRecorded, testing::ValuesIn(byte_limit_cases),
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
// A form for sheetrun beside the text is none of argrun's business.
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
     {"notes.txt", "odrform.txt", "result.txt"},
     "plum pie\nan plum a day\n"},
    {"ez",
     {"ez", "notes.txt", "apple"},
     "ref: 2 line(s) written to temp.txt\n[apple] pie\nan [apple] a day\n",
     {"notes.txt", "odrform.txt"},
     ""},
};

class ArgrunChain : public testing::TestWithParam<ChainCase> {};

TEST_P(ArgrunChain, RunsTheToolsAndListsWhatIsLeft) {
    const ChainCase &c = GetParam();
    Scratch dir;
    dir.write("notes.txt", notes_txt);
    const std::string form = "EZ\r\nnotes.txt\r\npear\r\n";
    dir.write("odrform.txt", form);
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
    EXPECT_EQ(dir.read("odrform.txt"), form);
    if (!c.result.empty()) {
        EXPECT_EQ(dir.read("result.txt"), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(argrun, ArgrunChain, testing::ValuesIn(chain_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
