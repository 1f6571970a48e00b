// The programs started in an unusual world: a standard descriptor closed.
// Each runs with the built-in interpreter and a probe for every tool, which
// logs what it was handed as its standard descriptors.
#include "process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::Result;
using testsupport::Scratch;
namespace fs = std::filesystem;

namespace {

// Header rows that bring the TR order's second keyword to byte 4096, where
// a stream's first buffer of the form ends.
std::string form_with_keyword2_at_4096() {
    const std::string order = "TR\r\ndata.dat\r\napple\r\n";
    std::string header;
    while (header.size() + 32 + 4 + order.size() <= 4096)
        header += std::string(30, '*') + "\r\n";
    header += std::string(4096 - order.size() - header.size() - 2, '*') + "\r\n";
    return header + order + "pear\r\n";
}

struct Program {
    const char *name;
    std::string exe;
    std::vector<std::string> args;
    std::string form;  // odrform.txt before the run, if any
    std::string out;   // standard output when it is open
    std::string err;   // standard error when it is open
    std::string tools; // the probe's log: the tools and their descriptors, as XXX
};

const std::string pause_prompt = "Press any key to continue . . .\n";
// temp.txt was never made, and no .txt file is left to list.
const std::string nothing_left = "File not found\nFile not found\n";

const Program programs[] = {
    {"sheetnew", SHEETNEW_EXE, {}, "", "", "", ""},
    {"sheetrun",
     SHEETRUN_EXE,
     {},
     form_with_keyword2_at_4096(),
     "Before files sweeped.\nref data.dat apple\n" + pause_prompt + "tr temp.txt apple pear\n" +
         pause_prompt + "Process Finished.\n" + pause_prompt,
     nothing_left,
     "cleanup: XXX\nref: XXX\ntr: XXX\n"},
    {"argrun",
     ARGRUN_EXE,
     {"EZ", "data.dat", "apple"},
     "",
     "Before files sweeped.\n" + pause_prompt + "Process Finished.\n" + pause_prompt,
     nothing_left,
     "cleanup: XXX\nref: XXX\nez: XXX\n"},
};

struct Closed {
    const char *name;
    int fd;
    const char *tools_get; // what the probe sees as its descriptors 0, 1, 2
};

const Closed closed_rows[] = {
    {"stdin", 0, "null open open"},
    {"stdout", 1, "open null open"},
    {"stderr", 2, "open open null"},
};

std::string replaced(std::string text, const std::string &what, const std::string &with) {
    for (std::string::size_type at; (at = text.find(what)) != std::string::npos;)
        text.replace(at, what.size(), with);
    return text;
}

class ClosedDescriptor : public testing::TestWithParam<std::tuple<Program, Closed>> {};

// The closed descriptor gets /dev/null and passes it on to the tools: no
// file of the run takes its place, so the pauses read no byte of the form,
// and the streams left open show what they always show.
TEST_P(ClosedDescriptor, GetsDevNullForTheProgramAndItsTools) {
    const auto &[program, closed] = GetParam();
    Scratch dir, bin, logdir;
    dir.write("data.dat", "an apple a day\n");
    if (!program.form.empty())
        dir.write("odrform.txt", program.form);
    for (const char *tool : {"cleanup", "ref", "ez", "tr"})
        fs::create_symlink(FDPROBE_EXE, bin.file(tool));
    const std::string log = logdir.file("log");

    testsupport::Command command{
        program.exe,
        program.args,
        dir.path(),
        "",
        {{"COMSPEC", std::nullopt}, {"PATH", bin.path()}, {"PROBE_LOG", log}},
        20};
    command.closed = {closed.fd};
    Result r = testsupport::run(command);

    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, closed.fd == 1 ? "" : program.out);
    EXPECT_EQ(r.err, closed.fd == 2 ? "" : program.err);
    EXPECT_EQ(fs::exists(log) ? testsupport::read_file(log) : "",
              replaced(program.tools, "XXX", closed.tools_get));
    if (program.name == std::string("sheetnew")) {
        EXPECT_EQ(dir.read("odrform.txt").size(), 256u);
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"data.dat", "odrform.txt"}));
    } else {
        EXPECT_EQ(dir.list(), std::vector<std::string>{"data.dat"});
    }
}

INSTANTIATE_TEST_SUITE_P(World, ClosedDescriptor,
                         testing::Combine(testing::ValuesIn(programs),
                                          testing::ValuesIn(closed_rows)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
