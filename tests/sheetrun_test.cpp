// sheetrun as a real process, with COMSPEC at the recording interpreter.
#include "process.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::Result;
using testsupport::Scratch;

namespace {

// What a run shows, in order: the program's own messages, and the command
// lines it hands on (the recorder prints "> LINE" for each).
struct Step {
    bool is_command;
    std::string text;
};
using Steps = std::vector<Step>;

Step say(std::string text) {
    return {false, std::move(text)};
}
Step command(std::string line) {
    return {true, std::move(line)};
}

Steps operator+(Steps a, const Steps &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Steps opening = {command("cleanup 30"), say("Before files sweeped.\n")};
const Steps closing = {command("del odrform.txt"), say("Process Finished.\n"),
                       command("del temp.txt"), command("dir *.txt | more"), command("pause\n")};
Steps tool(const std::string &line) {
    return {say(line + "\n"), command("pause"), command(line)};
}

std::string expected_output(const Steps &steps) {
    std::string out;
    for (const Step &step : steps) {
        if (!step.is_command)
            out += step.text;
        else if (!step.text.empty() && step.text.back() == '\n')
            out += "> " + step.text;
        else
            out += "> " + step.text + "\n";
    }
    return out;
}

std::vector<std::string> expected_commands(const Steps &steps) {
    std::vector<std::string> lines;
    for (const Step &step : steps)
        if (step.is_command)
            lines.push_back(step.text);
    return lines;
}

testsupport::Recorded sheetrun(const Scratch &dir) {
    return testsupport::run_recorded(
        {SHEETRUN_EXE, {}, dir.path(), "", {{"COMSPEC", RECORDER_EXE}}, 10});
}

const std::string s30(30, ' ');
const std::string stars(30, '*');
std::string blank_form() {
    return stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars + "\r\nEZ/TR" +
           std::string(25, ' ') + "\r\n" + s30 + "\r\n" + s30 + "\r\n" + s30 + "\r\n" + stars +
           "\r\n";
}
std::string form(const std::string &op, const std::string &rest) {
    return stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars + "\r\n" + op + "\r\n" + rest;
}

struct Case {
    const char *name;
    std::string form;
    Steps steps;
    std::string err;
};

const std::string x49(49, 'x');

const Case cases[] = {
    {"blank_form", blank_form(),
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

class SheetrunTable : public testing::TestWithParam<Case> {};

TEST_P(SheetrunTable, RunsTheChainForTheForm) {
    const Case &c = GetParam();
    Scratch dir;
    dir.write("odrform.txt", c.form);
    dir.write("data.txt", "an apple a day\n");

    testsupport::Recorded run = sheetrun(dir);
    EXPECT_EQ(run.commands, expected_commands(c.steps));
    EXPECT_EQ(run.result.out, expected_output(c.steps));
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"data.txt"}) << "form and temp.txt are gone";
}

INSTANTIATE_TEST_SUITE_P(Forms, SheetrunTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Sheetrun, BlankFormOutputByteForByte) {
    Scratch dir;
    dir.write("odrform.txt", blank_form());
    testsupport::Recorded run = sheetrun(dir);
    const std::string ref = "ref" + std::string(62, ' ');
    const std::string ez = "ez temp.txt" + std::string(31, ' ');
    EXPECT_EQ(run.result.out, "> cleanup 30\n"
                              "Before files sweeped.\n" +
                                  ref + "\n> pause\n> " + ref + "\n" + ez + "\n> pause\n> " + ez +
                                  "\n"
                                  "> del odrform.txt\n"
                                  "Process Finished.\n"
                                  "> del temp.txt\n"
                                  "> dir *.txt | more\n"
                                  "> pause\n");
}

// Without a readable form nothing beyond the sweep runs: no tool, no deletion.
struct Unreadable {
    const char *name;
    void (*make)(const Scratch &);
    const char *err;
};

const Unreadable unreadable[] = {
    {"missing", [](const Scratch &) {}, "sheetrun: odrform.txt: No such file or directory\n"},
    {"directory",
     [](const Scratch &d) { ASSERT_EQ(mkdir(d.file("odrform.txt").c_str(), 0755), 0); },
     "sheetrun: odrform.txt: Is a directory\n"},
    {"fifo", [](const Scratch &d) { ASSERT_EQ(mkfifo(d.file("odrform.txt").c_str(), 0644), 0); },
     "sheetrun: odrform.txt: not a regular file\n"},
    {"link_to_dev_zero",
     [](const Scratch &d) { ASSERT_EQ(symlink("/dev/zero", d.file("odrform.txt").c_str()), 0); },
     "sheetrun: odrform.txt: not a regular file\n"},
};

class SheetrunUnreadable : public testing::TestWithParam<Unreadable> {};

TEST_P(SheetrunUnreadable, StopsAfterTheSweep) {
    Scratch dir;
    GetParam().make(dir);
    dir.write("temp.txt", "kept\n");
    std::vector<std::string> before = dir.list();

    testsupport::Recorded run = sheetrun(dir);
    EXPECT_EQ(run.commands, std::vector<std::string>{"cleanup 30"});
    EXPECT_EQ(run.result.out, "> cleanup 30\nBefore files sweeped.\n");
    EXPECT_EQ(run.result.err, GetParam().err);
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(dir.list(), before);
}

INSTANTIATE_TEST_SUITE_P(Sheetrun, SheetrunUnreadable, testing::ValuesIn(unreadable),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Sheetrun, ReportsACommandThatCannotStartAndGoesOn) {
    Scratch dir;
    dir.write("odrform.txt", form("EZ", "data.txt\r\napple\r\n"));
    Result r =
        testsupport::run({SHEETRUN_EXE, {}, dir.path(), "", {{"COMSPEC", dir.file("none")}}, 10});
    const std::string why = "not run: " + dir.file("none") + ": No such file or directory: ";
    EXPECT_EQ(r.out, "Before files sweeped.\n"
                     "ref data.txt apple\n"
                     "ez temp.txt apple\n"
                     "Process Finished.\n");
    std::string err;
    for (const char *line :
         {"cleanup 30", "pause", "ref data.txt apple", "pause", "ez temp.txt apple",
          "del odrform.txt", "del temp.txt", "dir *.txt | more", "pause"})
        err += "sheetrun: " + why + line + "\n";
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.exists("odrform.txt")) << "nothing could delete it";
}

} // namespace
