// sheetrun as a real process, with COMSPEC at the recording interpreter.
#include "process.h"
#include "sheetrun_cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using testsupport::Result;
using testsupport::Scratch;

namespace {

using namespace sheetrun_cases;

testsupport::Recorded sheetrun(const Scratch &dir, std::vector<std::string> args = {}) {
    return testsupport::run_recorded(
        {SHEETRUN_EXE, std::move(args), dir.path(), "", {{"COMSPEC", RECORDER_EXE}}, 10});
}

class SheetrunTable : public testing::TestWithParam<Case> {};

// The streams carry the program's output as it is, and the interpreter call
// gets each line whole.
TEST_P(SheetrunTable, RunsTheChainForTheForm) {
    const Case &c = GetParam();
    Scratch dir;
    if (c.form)
        dir.write("odrform.txt", *c.form);
    dir.write("data.txt", "an apple a day\n");

    testsupport::Recorded run = sheetrun(dir);
    EXPECT_EQ(run.commands, expected_lines(c.steps));
    EXPECT_EQ(run.result.out, expected_out(c.steps));
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"data.txt"}) << "form and temp.txt are gone";
}

INSTANTIATE_TEST_SUITE_P(Forms, SheetrunTable, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Encodings, SheetrunTable, testing::ValuesIn(encoding_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Where forms are bytes an overlong form is no character, and each of its
// bytes is one: 13 C0 80, 8 E0 80 80 and a z are 51 characters. The file
// name's piece ends at 49, inside the last E0 80 80, and the rest of the line
// is the keyword.
const std::string overlong = times("\xC0\x80", 13) + times("\xE0\x80\x80", 8) + "z";
const Case byte_cases[] = {
    {"overlong_forms_are_a_character_a_byte", form("EZ", overlong + "\r\napple\r\n"),
     opening + tool("ref " + overlong.substr(0, 49) + " " + overlong.substr(49)) +
         tool("ez temp.txt " + overlong.substr(49)) + closing,
     spill(5, 48, "keyword")},
};
INSTANTIATE_TEST_SUITE_P(Bytes, SheetrunTable, testing::ValuesIn(byte_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Forms at the edges of what a file can be that are still order forms, read
// as any other: dated after 2038, which a 32-bit time_t cannot hold, and
// exactly 2 MiB, the most a form may be.
struct EdgeForm {
    const char *name;
    void (*make)(const Scratch &, const std::string &order);
};

const EdgeForm edge_forms[] = {
    {"dated_after_2038",
     [](const Scratch &dir, const std::string &order) {
         dir.write("odrform.txt", order);
         testsupport::set_mtime(dir.file("odrform.txt"), 2040, 6, 15, 13, 14);
     }},
    {"of_exactly_two_mib",
     [](const Scratch &dir, const std::string &order) {
         dir.write("odrform.txt", order + std::string((2 << 20) - order.size(), '*'));
     }},
};

class SheetrunEdgeForm : public testing::TestWithParam<EdgeForm> {};

TEST_P(SheetrunEdgeForm, RunsItsOrder) {
    Scratch dir;
    GetParam().make(dir, form("EZ", "data.txt\r\napple\r\n"));
    testsupport::Recorded run = sheetrun(dir);
    const Steps steps = opening + tool("ref data.txt apple") + tool("ez temp.txt apple") + closing;
    EXPECT_EQ(run.commands, expected_lines(steps));
    EXPECT_EQ(run.result.out, expected_out(steps));
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(dir.list(), std::vector<std::string>{}) << "the form is gone";
}

INSTANTIATE_TEST_SUITE_P(Sheetrun, SheetrunEdgeForm, testing::ValuesIn(edge_forms),
                         [](const auto &info) { return std::string(info.param.name); });

// Arguments are not used, even those that read as an order: said, and the
// run goes on as without them.
TEST(Sheetrun, DoesNotUseItsArgumentsEvenThoseThatReadAsAnOrder) {
    Scratch dir;
    dir.write("odrform.txt", blank_form);
    testsupport::Recorded run = sheetrun(dir, {"TR", "data.txt", "apple", "pear"});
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
    EXPECT_EQ(run.result.err, "sheetrun: takes no arguments; 4 given, not used\n");
}

// Without a readable form nothing beyond the sweep runs: no tool, no deletion.
// A read that fails is not the end of the form, whatever was read before it.
struct Unreadable {
    const char *name;
    void (*make)(const Scratch &);
    const char *err;
    long long reads_fail_from = -1; // on a disk whose reads of the form fail from there on
    int read_error = EIO;           // and what they fail with
};

const std::string eio = "sheetrun: odrform.txt: Input/output error\n";
const std::string ez_order = form("EZ", "data.txt\r\napple\r\n");
const std::string too_large = "sheetrun: odrform.txt: over 2 MiB, too large for an order form\n";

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
    {"link_to_dev_urandom",
     [](const Scratch &d) { ASSERT_EQ(symlink("/dev/urandom", d.file("odrform.txt").c_str()), 0); },
     "sheetrun: odrform.txt: not a regular file\n"},
    // A dangling link is a form that is not there.
    {"link_to_missing_file",
     [](const Scratch &d) { ASSERT_EQ(symlink("gone.txt", d.file("odrform.txt").c_str()), 0); },
     "sheetrun: odrform.txt: No such file or directory\n"},
    // A regular file whose first read fails: the program's memory at address 0.
    {"link_to_proc_self_mem",
     [](const Scratch &d) {
         ASSERT_EQ(symlink("/proc/self/mem", d.file("odrform.txt").c_str()), 0);
     },
     eio.c_str()},
    // A file far larger than any order form, a log linked in its place say,
    // is refused before any of it is used: an order, then 5 GiB of nothing
    // (sparse), and a form a byte over the limit.
    {"five_gib_after_an_order",
     [](const Scratch &d) {
         d.write("odrform.txt", ez_order);
         ASSERT_EQ(truncate(d.file("odrform.txt").c_str(), 5LL << 30), 0);
     },
     too_large.c_str()},
    {"a_byte_over_two_mib",
     [](const Scratch &d) {
         d.write("odrform.txt", ez_order + std::string((2 << 20) + 1 - ez_order.size(), '*'));
     },
     too_large.c_str()},
#ifdef READFAILS_EXE
    {"reads_fail", [](const Scratch &d) { d.write("odrform.txt", ez_order); }, eio.c_str(), 0},
    // 100 header lines, 5,000 bytes: a read of the first 4,096 goes through.
    {"reads_fail_in_the_header",
     [](const Scratch &d) {
         d.write("odrform.txt", times(std::string(48, '*') + "\r\n", 100) + ez_order);
     },
     eio.c_str(), 4096},
    // Each read's own reason, whatever it is, as the system gave it.
    {"reads_fail_as_on_a_folder", [](const Scratch &d) { d.write("odrform.txt", ez_order); },
     "sheetrun: odrform.txt: Is a directory\n", 0, EISDIR},
    {"reads_fail_refused_in_the_header",
     [](const Scratch &d) {
         d.write("odrform.txt", times(std::string(48, '*') + "\r\n", 100) + ez_order);
     },
     "sheetrun: odrform.txt: Permission denied\n", 4096, EACCES},
    // Marked UTF-8, with the first read ending inside an é: bytes 4095 and
    // 4096. The character cut short is the read's failure, not bad UTF-8.
    {"reads_fail_inside_a_utf8_character",
     [](const Scratch &d) {
         d.write("odrform.txt", "\xEF\xBB\xBF" + times(std::string(48, '*') + "\r\n", 81) +
                                    std::string(42, '*') + "\xC3\xA9\r\n" + ez_order);
     },
     eio.c_str(), 4096},
#endif
};

void PrintTo(const Unreadable &row, std::ostream *os) {
    *os << row.name;
}

class SheetrunUnreadable : public testing::TestWithParam<Unreadable> {};

TEST_P(SheetrunUnreadable, StopsAfterTheSweep) {
    Scratch dir;
    GetParam().make(dir);
    dir.write("temp.txt", "kept\n");
    std::vector<std::string> before = dir.list();

    testsupport::Command command{SHEETRUN_EXE, {}, dir.path(), "", {{"COMSPEC", RECORDER_EXE}}, 10};
#ifdef READFAILS_EXE
    if (GetParam().reads_fail_from >= 0) {
        command.args = {"-e", std::to_string(GetParam().read_error), dir.file("odrform.txt"),
                        std::to_string(GetParam().reads_fail_from), command.program};
        command.program = READFAILS_EXE;
    }
#endif
    testsupport::Recorded run = testsupport::run_recorded(command);
    if (run.result.status == 77)
        GTEST_SKIP() << "no seccomp filter here: " << run.result.err;
    EXPECT_EQ(run.commands, std::vector<std::string>{"cleanup 30"});
    EXPECT_EQ(run.result.out, "> cleanup 30\nBefore files sweeped.\n");
    EXPECT_EQ(run.result.err, GetParam().err);
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(dir.list(), before);
}

INSTANTIATE_TEST_SUITE_P(Sheetrun, SheetrunUnreadable, testing::ValuesIn(unreadable),
                         [](const auto &info) { return std::string(info.param.name); });

// A form whose permission bits allow no reading, which root reads all the
// same: root's run is nobody's, with the program and the interpreter copied
// where nobody may reach them.
TEST(Sheetrun, AFormItMayNotReadStopsAfterTheSweep) {
    Scratch dir, reach, logdir;
    const std::string order = form("EZ", "data.txt\r\napple\r\n");
    dir.write("odrform.txt", order);
    ASSERT_EQ(chmod(dir.file("odrform.txt").c_str(), 0200), 0);
    for (const Scratch *open_to_all : {&dir, &reach})
        ASSERT_EQ(chmod(open_to_all->path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(logdir.path().c_str(), 0777), 0);
    std::filesystem::copy_file(SHEETRUN_EXE, reach.file("sheetrun"));
    std::filesystem::copy_file(RECORDER_EXE, reach.file("recorder"));
    testsupport::Command command{
        reach.file("sheetrun"),
        {},
        dir.path(),
        "",
        {{"COMSPEC", reach.file("recorder")}, {"RECORDER_LOG", logdir.file("log")}},
        10};
    if (geteuid() == 0) {
        command.args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", command.program};
        command.program = "/usr/bin/setpriv"; // util-linux
    }

    Result r = testsupport::run(command);
    EXPECT_EQ(testsupport::read_records(logdir.read("log")),
              std::vector<std::string>{"cleanup 30"});
    EXPECT_EQ(r.out, "> cleanup 30\nBefore files sweeped.\n");
    EXPECT_EQ(r.err, "sheetrun: odrform.txt: Permission denied\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"odrform.txt"});
    ASSERT_EQ(chmod(dir.file("odrform.txt").c_str(), 0600), 0);
    EXPECT_EQ(dir.read("odrform.txt"), order);
}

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

// A line that went on is told when its rest is read as a value: the keyword
// with the order, before ref; the second keyword only with tr.
TEST(Sheetrun, SaysALineWentOnWhenItsRestIsRead) {
    Scratch dir;
    const std::string f49(49, 'f'), g49(49, 'g');
    dir.write("odrform.txt", form("TR", f49 + g49 + "hh\r\napple\r\n"));
    Result r =
        testsupport::run({SHEETRUN_EXE, {}, dir.path(), "", {{"COMSPEC", dir.file("none")}}, 10});
    const std::string not_run =
        "sheetrun: not run: " + dir.file("none") + ": No such file or directory: ";
    EXPECT_EQ(r.err, not_run + "cleanup 30\n" + spill(5, 48, "keyword") + not_run + "pause\n" +
                         not_run + "ref " + f49 + " " + g49 + "\n" +
                         spill(5, 97, "second keyword") + not_run + "pause\n" + not_run +
                         "tr temp.txt " + g49 + " hh\n" + not_run + "del odrform.txt\n" + not_run +
                         "del temp.txt\n" + not_run + "dir *.txt | more\n" + not_run + "pause\n");
    EXPECT_EQ(r.status, 1);
}

} // namespace
