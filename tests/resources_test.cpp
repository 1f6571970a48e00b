// The programs started in an unusual world: a standard descriptor closed, no
// process left for a tool, standard output that takes nothing. Each runs with
// the built-in interpreter and a probe for every tool, which logs what it was
// handed as its standard descriptors.
#include "child_posix.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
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

void PrintTo(const Program &program, std::ostream *os) {
    *os << program.name;
}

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

    // Under qemu-user the emulator is handed the program on a descriptor of
    // its own, which takes the closed one before the program starts: there
    // is nothing closed for it to see.
    testsupport::Command probe{FDPROBE_EXE, {}, dir.path(), "", {{"PROBE_LOG", log}}, 20};
    probe.closed = {closed.fd};
    testsupport::run(probe);
    std::string seen = testsupport::read_file(log), closed_seen = "fdprobe:";
    for (int fd = 0; fd <= 2; ++fd)
        closed_seen += fd == closed.fd ? " closed" : " open";
    if (seen == "fdprobe: open open open\n")
        GTEST_SKIP() << "a program started here with descriptor " << closed.fd
                     << " closed finds it open";
    ASSERT_EQ(seen, closed_seen + "\n");
    fs::remove(log);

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
        const std::string stars(30, '*'), blank(30, ' ');
        EXPECT_EQ(dir.read("odrform.txt"), stars + "\r\n**Amber Field Quiet Tally Desk\r\n" +
                                               stars + "\r\nEZ/TR" + std::string(25, ' ') + "\r\n" +
                                               blank + "\r\n" + blank + "\r\n" + blank + "\r\n" +
                                               stars + "\r\n");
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

// No descriptor allowed at all: the closed one cannot get /dev/null. That is
// said, with the C library's reason, and nothing runs.
class NoDescriptorAllowed : public testing::TestWithParam<Program> {
  protected:
    testsupport::Command limited(const std::string &program, std::vector<std::string> args) {
        args.insert(args.begin(), {"--nofile=0", program});
        return {"/usr/bin/prlimit", // util-linux
                args,
                dir.path(),
                "",
                {{"COMSPEC", std::nullopt}, {"PATH", bin.path()}, {"PROBE_LOG", log}},
                20};
    }

    Scratch dir, bin, logdir;
    const std::string log = logdir.file("log");
};

TEST_P(NoDescriptorAllowed, SaysSoAndRunsNothing) {
    const Program &program = GetParam();
    {
        // A dynamic loader or an emulator needs descriptors of its own before
        // main(); where it has them not, no program starts and this shows nothing.
        Result alone = testsupport::run(limited(ARGRUN_EXE, {}));
        if (alone.status != 1 || alone.out.rfind("*****", 0) != 0)
            GTEST_SKIP() << "no program starts with no descriptor allowed here: " << alone.err;
    }
    dir.write("data.dat", "an apple a day\n");
    if (!program.form.empty())
        dir.write("odrform.txt", program.form);
    for (const char *tool : {"cleanup", "ref", "ez", "tr"})
        fs::create_symlink(FDPROBE_EXE, bin.file(tool));

    testsupport::Command command = limited(program.exe, program.args);
    command.closed = {0};
    Result r = testsupport::run(command);

    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(program.name) + ": /dev/null: Too many open files\n");
    EXPECT_FALSE(fs::exists(log)) << "a tool ran";
    std::vector<std::string> left = {"data.dat"};
    if (!program.form.empty())
        left.push_back("odrform.txt");
    EXPECT_EQ(dir.list(), left);
}

INSTANTIATE_TEST_SUITE_P(World, NoDescriptorAllowed, testing::ValuesIn(programs),
                         [](const auto &info) { return std::string(info.param.name); });

// One process allowed to the runner's user: the runner itself. Each tool is
// there, but cannot be started, and each line says so with the C library's
// reason, also when a folder of PATH without the tools comes first; the run
// goes on. The user is a number that this test alone takes, so that no other
// process counts against the limit.
struct Starved {
    const char *name;
    std::string exe;
    std::vector<std::string> args;
    std::string form, out, err;
    bool empty_folder_first = false; // on PATH, before the tools' folder
};

const std::string again = "Resource temporarily unavailable: ";

const Starved starved_rows[] = {
    {"sheetrun",
     SHEETRUN_EXE,
     {},
     "EZ\r\ndata.dat\r\napple\r\n",
     "Before files sweeped.\nref data.dat apple\n" + pause_prompt + "ez temp.txt apple\n" +
         pause_prompt + "Process Finished.\n" + pause_prompt,
     "sheetrun: not run: " + again + "cleanup 30\nsheetrun: not run: " + again +
         "ref data.dat apple\nsheetrun: not run: " + again + "ez temp.txt apple\n" + nothing_left},
    {"argrun",
     ARGRUN_EXE,
     {"TR", "data.dat", "apple", "pear"},
     "",
     "Before files sweeped.\n" + pause_prompt + "Process Finished.\n" + pause_prompt,
     "argrun: not run: " + again + "cleanup 20\nargrun: not run: " + again +
         "ref data.dat apple\nargrun: not run: " + again + "tr temp.txt apple pear\n" +
         nothing_left},
    {"argrun_after_a_folder_without_the_tools",
     ARGRUN_EXE,
     {"EZ", "data.dat", "apple"},
     "",
     "Before files sweeped.\n" + pause_prompt + "Process Finished.\n" + pause_prompt,
     "argrun: not run: " + again + "cleanup 20\nargrun: not run: " + again +
         "ref data.dat apple\nargrun: not run: " + again + "ez temp.txt apple\n" + nothing_left,
     true},
};

class OneProcessAllowed : public testing::TestWithParam<Starved> {
  protected:
    // `program` run as that user with that limit (util-linux's prlimit and
    // setpriv), from a folder it may enter wherever the build tree is.
    testsupport::Command starved(const std::string &program, std::vector<std::string> args,
                                 bool empty_folder_first = false) {
        fs::copy_file(program, reach.file("program"));
        fs::permissions(reach.path(), fs::perms(0755));
        fs::permissions(dir.path(), fs::perms::all);
        fs::permissions(logdir.path(), fs::perms::all);
        const std::string user = std::to_string(1000000 + getpid());
        args.insert(args.begin(),
                    {"--nproc=1", "/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user,
                     "--clear-groups", "--", reach.file("program")});
        // A sanitizer's leak check needs a thread of its own at the end.
        const char *asan = std::getenv("ASAN_OPTIONS");
        std::string asan_options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
        return {"/usr/bin/prlimit",
                args,
                dir.path(),
                "",
                {{"COMSPEC", std::nullopt},
                 {"PATH", (empty_folder_first ? empty.path() + ":" : "") + bin.path()},
                 {"PROBE_LOG", logdir.file("log")},
                 {"ASAN_OPTIONS", asan_options}},
                20};
    }

    Scratch dir, bin, logdir, reach, empty;
};

TEST_P(OneProcessAllowed, EachToolIsNotRunWithTheReason) {
    const Starved &row = GetParam();
    dir.write("data.dat", "an apple a day\n");
    if (!row.form.empty())
        dir.write("odrform.txt", row.form);
    for (const char *tool : {"cleanup", "ref", "ez", "tr"})
        fs::copy_file(FDPROBE_EXE, bin.file(tool));
    fs::permissions(bin.path(), fs::perms(0755));
    // The limit counts the processes of a user, and a user of the run's own,
    // who runs nothing else, is made by setpriv only for root.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the programs as a user of their own";
    {
        // Where the limit keeps even a program that starts nothing from
        // running (qemu-user needs threads of its own), it shows nothing here.
        Result alone = testsupport::run(starved(bin.file("cleanup"), {}));
        if (alone.status != 0)
            GTEST_SKIP() << "no program runs with one process allowed here: " << alone.err;
        ASSERT_EQ(testsupport::read_file(logdir.file("log")), "program: open open open\n");
        fs::remove(reach.file("program"));
        fs::remove(logdir.file("log"));
    }

    fs::permissions(empty.path(), fs::perms(0755));
    Result r = testsupport::run(starved(row.exe, row.args, row.empty_folder_first));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_FALSE(fs::exists(logdir.file("log"))) << "a tool ran";
    EXPECT_EQ(dir.list(), std::vector<std::string>{"data.dat"});
}

INSTANTIATE_TEST_SUITE_P(World, OneProcessAllowed, testing::ValuesIn(starved_rows),
                         [](const auto &info) { return std::string(info.param.name); });

// Standard output that takes nothing: a full disk, a file at the size limit
// (RLIMIT_FSIZE) or a terminal that has hung up, says so once, on standard
// error, and the chain goes on; a reader that has gone ends the run with
// SIGPIPE, as it ends any program, with nothing said.
enum class Out { full_disk, size_limit, hung_up_terminal, reader_gone };

struct Unwritable {
    const char *name;
    std::string exe;
    std::vector<std::string> args;
    std::string form;
    Out out;
    int signal;
    std::string err, tools; // the probe's log, one line a tool that ran
    std::string written;    // at the size limit: what the file holds
};

// The limit of the files the run writes, in bytes: above what its standard
// error and the probe's log hold, inside sheetrun's tr line and argrun's last
// prompt.
constexpr int size_limit = 80;
const std::string too_large = "write error: File too large\n";

const std::string full = "write error: No space left on device\n";
const std::string ran = ": null open open\n"; // standard input: /dev/null
const std::string tr_form = "TR\r\ndata.dat\r\napple\r\npear\r\n";

const Unwritable unwritable_rows[] = {
    {"argrun",
     ARGRUN_EXE,
     {"EZ", "data.dat", "apple"},
     "",
     Out::full_disk,
     0,
     "argrun: " + full + nothing_left,
     "cleanup" + ran + "ref" + ran + "ez" + ran,
     ""},
    {"sheetrun",
     SHEETRUN_EXE,
     {},
     tr_form,
     Out::full_disk,
     0,
     "sheetrun: " + full + nothing_left,
     "cleanup" + ran + "ref" + ran + "tr" + ran,
     ""},
    // All of it still in the buffer at the end.
    {"argrun_banner", ARGRUN_EXE, {}, "", Out::full_disk, 0, "argrun: " + full, "", ""},
    // Nothing to write, nothing to say.
    {"sheetnew", SHEETNEW_EXE, {}, "", Out::full_disk, 0, "", "", ""},
    // The first failure is the interpreter's own: the listing, which goes
    // round the stream, and the pause's prompt.
    {"listing",
     RUNLINE_EXE,
     {"dir *.dat", "pause", "ref data.dat apple"},
     "",
     Out::full_disk,
     0,
     "runline: " + full,
     "ref" + ran,
     ""},
    // The listing alone, with nothing after it that writes.
    {"listing_alone",
     RUNLINE_EXE,
     {"dir *.dat", "ref data.dat apple"},
     "",
     Out::full_disk,
     0,
     "runline: " + full,
     "ref" + ran,
     ""},
    {"prompt",
     RUNLINE_EXE,
     {"pause", "dir *.dat", "ref data.dat apple"},
     "",
     Out::full_disk,
     0,
     "runline: " + full,
     "ref" + ran,
     ""},
    // Every write past the limit fails as a full disk's does, rather than
    // SIGXFSZ ending the run; the tools inherit the signal ignored.
    {"argrun_size_limit",
     ARGRUN_EXE,
     {"EZ", "data.dat", "apple"},
     "",
     Out::size_limit,
     0,
     nothing_left + "argrun: " + too_large,
     "cleanup" + ran + "ref" + ran + "ez" + ran,
     "Before files sweeped.\n" + pause_prompt + "Process Finished.\nPress an"},
    {"sheetrun_size_limit",
     SHEETRUN_EXE,
     {},
     tr_form,
     Out::size_limit,
     0,
     "sheetrun: " + too_large + nothing_left,
     "cleanup" + ran + "ref" + ran + "tr" + ran,
     "Before files sweeped.\nref data.dat apple\n" + pause_prompt + "tr temp"},
    {"argrun_hung_up_terminal",
     ARGRUN_EXE,
     {"EZ", "data.dat", "apple"},
     "",
     Out::hung_up_terminal,
     0,
     "argrun: write error: Input/output error\n" + nothing_left,
     "cleanup" + ran + "ref" + ran + "ez" + ran,
     ""},
    {"argrun_reader_gone",
     ARGRUN_EXE,
     {"EZ", "data.dat", "apple"},
     "",
     Out::reader_gone,
     SIGPIPE,
     "",
     "cleanup" + ran,
     ""},
    {"sheetrun_reader_gone",
     SHEETRUN_EXE,
     {},
     tr_form,
     Out::reader_gone,
     SIGPIPE,
     "",
     "cleanup" + ran,
     ""},
};

class UnwritableStdout : public testing::TestWithParam<Unwritable> {};

TEST_P(UnwritableStdout, IsSaidOnceAndTheChainGoesOn) {
    const Unwritable &row = GetParam();
    Scratch dir, bin, logdir, io;
    dir.write("data.dat", "an apple a day\n");
    if (!row.form.empty())
        dir.write("odrform.txt", row.form);
    for (const char *tool : {"cleanup", "ref", "ez", "tr"})
        fs::create_symlink(FDPROBE_EXE, bin.file(tool));
    testsupport::Command command{
        row.exe,
        row.args,
        dir.path(),
        "",
        {{"COMSPEC", std::nullopt}, {"PATH", bin.path()}, {"PROBE_LOG", logdir.file("log")}},
        20};

    int out[2];
    if (row.out == Out::full_disk) {
        out[1] = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_NE(out[1], -1);
    } else if (row.out == Out::size_limit) {
        command.args.insert(command.args.begin(),
                            {"--fsize=" + std::to_string(size_limit), row.exe});
        command.program = "/usr/bin/prlimit"; // util-linux
        out[1] = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_NE(out[1], -1);
    } else if (row.out == Out::hung_up_terminal) {
        // A pseudo-terminal whose other end is closed: writes give EIO.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_NE(master, -1);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        out[1] = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_NE(out[1], -1);
        close(master);
    } else {
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        close(out[0]);
    }
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int err = open(io.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in == -1 || err == -1 || dup2(in, 0) == -1 || dup2(out[1], 1) == -1 ||
            dup2(err, 2) == -1)
            _exit(125);
        testsupport::exec_command(command);
    }
    close(out[1]);
    int status;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    Result r = testsupport::outcome_of(status);

    EXPECT_EQ(r.signal, row.signal);
    EXPECT_EQ(r.status, row.signal != 0 ? -1 : (row.exe == RUNLINE_EXE ? 0 : 1));
    EXPECT_EQ(io.read("err"), row.err);
    EXPECT_EQ(fs::exists(logdir.file("log")) ? testsupport::read_file(logdir.file("log")) : "",
              row.tools);
    if (row.out == Out::size_limit) {
        EXPECT_EQ(io.read("out"), row.written);
    }
}

INSTANTIATE_TEST_SUITE_P(World, UnwritableStdout, testing::ValuesIn(unwritable_rows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
