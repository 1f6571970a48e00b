// Hostile input for the three programs, run as real processes in scratch
// directories: forms of any bytes and any length, odd things in the form's
// place, arguments of any length, interpreters and tools that fail or hang.
// Every row states the diagnostics, the exit status and the files left, and
// nothing else in the directory may have appeared or gone.
#include "form_model.h"
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::Recorded;
using testsupport::Result;
using testsupport::Scratch;
using Lines = std::vector<std::string>;
using Env = std::map<std::string, std::optional<std::string>>;

namespace formmodel {

// The spills are left out of the comparison on purpose of the hand-written rows: order() sets the
// values and the two flags but no spills, so a row whose form has long lines still matches what
// the model read.
bool operator==(const Order &a, const Order &b) {
    return a.cmd == b.cmd && a.filename == b.filename && a.keyword == b.keyword &&
           a.keyword2 == b.keyword2 && a.ez == b.ez && a.tr == b.tr;
}

// Both operators stand in formmodel, not in the anonymous namespace, because gtest finds them by
// argument-dependent lookup. An absent value prints as none and an empty one as "", so a failed
// comparison tells the two apart.
std::ostream &operator<<(std::ostream &os, const Order &o) {
    auto show = [&os](const char *name, const std::optional<std::string> &v) {
        os << name << '=' << (v ? '"' + *v + '"' : std::string("none")) << ' ';
    };
    show("cmd", o.cmd);
    show("filename", o.filename);
    show("keyword", o.keyword);
    show("keyword2", o.keyword2);
    return os << (o.ez ? "EZ" : o.tr ? "TR" : "neither");
}

} // namespace formmodel

namespace {

// The word apple occurs once here, so a ref for it writes one line, and a tr from apple to pear
// gives "an pear a day". Rows further down depend on that text.
const std::string data_txt = "an apple a day\n";
const std::string prompt = "Press any key to continue . . .\n";

Recorded run_logged(const std::string &program, const Lines &args, const Scratch &dir, Env env) {
    return testsupport::run_recorded({program, args, dir.path(), "", env, 20});
}

// With this as COMSPEC, lines go to the recorder in place of an interpreter, so a test can compare
// them byte for byte and needs none of the tools.
const Env recorder = {{"COMSPEC", RECORDER_EXE}};

// What a run with the recorder shows: the program's own output, and "> LINE"
// for each line handed on.
struct Expected {
    // Holds the lines exactly as handed on, a trailing newline included, because some lines end in
    // one and that is part of what is checked.
    Lines commands;
    std::string out, err;

    // Books one line in both places where it must show up. "pause\n" goes into commands unchanged,
    // while the echo drops its newline before adding its own and so reads "> pause" with a single
    // line end. The line must not be empty, since back() is called on it.
    void ran(const std::string &line) {
        commands.push_back(line);
        out += "> " + (line.back() == '\n' ? line.substr(0, line.size() - 1) : line) + "\n";
    }
};

void expect_run(const Recorded &run, const Expected &e) {
    EXPECT_EQ(run.commands, e.commands);
    EXPECT_EQ(run.result.out, e.out);
    EXPECT_EQ(run.result.err, e.err);
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_EQ(run.result.status, 1);
}

// Turns the model's reading of a form into the whole transcript of a sheetrun run. Output and
// diagnostics are built as separate strings because they are captured separately, so their order
// relative to each other is not checked.
Expected sheetrun_expected(const formmodel::Order &order) {
    Expected e;
    e.ran("cleanup 30");
    e.out += "Before files sweeped.\n";
    // sheetrun prints a tool's line itself, then hands on a pause, then the line. The text
    // therefore appears twice in the output, first bare and then behind "> ".
    auto tool = [&e](const std::string &line) {
        e.out += line + "\n";
        e.ran("pause");
        e.ran(line);
    };
    // Each value that took the rest of a longer line is said, in reading order.
    for (const formmodel::Spill &spill : order.spills)
        e.err += "sheetrun: odrform.txt: line " + std::to_string(spill.place.line) +
                 " is longer than " + std::to_string(spill.place.before - 1) +
                 " characters; the rest is read as the " + spill.role + "\n";
    // The first absent value in reading order decides, and one message at most is given. A form of
    // "TR" and "data.txt" alone yields "no keyword line", not the one about the second keyword,
    // which is looked at only for a TR order with everything before it present.
    const char *missing = !order.cmd                    ? "no operation line"
                          : !order.filename             ? "no file name line"
                          : !order.keyword              ? "no keyword line"
                          : order.tr && !order.keyword2 ? "no second keyword line"
                                                        : nullptr;
    if (missing != nullptr)
        e.err += std::string("sheetrun: odrform.txt: ") + missing + "\n";
    // A keyword implies a file name, as the form is read in order, so the file name can be
    // dereferenced unchecked. The ref line is expected even when a TR order lacks its second
    // keyword; then just the tr line is left out.
    if (order.keyword) {
        tool("ref " + *order.filename + " " + *order.keyword);
        if (order.ez)
            tool("ez temp.txt " + *order.keyword);
        // Tests the value rather than order.tr, which relies on the model filling keyword2 for TR
        // orders alone.
        if (order.keyword2)
            tool("tr temp.txt " + *order.keyword + " " + *order.keyword2);
    }
    // These closing lines are expected whatever the form held, also for an empty one. The last
    // pause differs from the earlier ones by its newline.
    e.ran("del odrform.txt");
    e.out += "Process Finished.\n";
    e.ran("del temp.txt");
    e.ran("dir *.txt | more");
    e.ran("pause\n");
    return e;
}

// --- forms of any bytes --------------------------------------------------

struct FormRow {
    // Becomes the test's name in gtest, so it must be unique among the rows and made of letters,
    // digits and underscores.
    std::string name;
    std::string form;
    std::optional<formmodel::Order> by_hand; // the values, where written out by hand
};

formmodel::Order order(std::optional<std::string> cmd, std::optional<std::string> filename,
                       std::optional<std::string> keyword, std::optional<std::string> keyword2) {
    // Writes out an expected order by hand, independent of the model's reader. The operation is
    // taken from the first two characters, case included: "TR" followed by 47 x is still a TR
    // order, while "T" and "ez" are neither. Absent values are passed as {}, which is not the same
    // as an empty string.
    formmodel::Order o;
    o.cmd = cmd, o.filename = filename, o.keyword = keyword, o.keyword2 = keyword2;
    o.ez = cmd && cmd->compare(0, 2, "EZ") == 0;
    o.tr = cmd && cmd->compare(0, 2, "TR") == 0;
    return o;
}

// std::mt19937's output is fixed by the standard, so a seed is a form on
// every machine.
std::string random_bytes(unsigned seed, std::size_t size) {
    // Takes the low byte of each raw draw. The standard's distribution classes may give other
    // numbers in another library, so using one here would make a seed's form differ between
    // machines.
    std::mt19937 gen(seed);
    std::string bytes;
    while (bytes.size() < size)
        bytes += static_cast<char>(gen() & 0xff);
    return bytes;
}

// A form in its usual order, header lines, the operation line, three values
// and a closing row, each line made up at random with odd bytes mixed in,
// and some lines left without their end.
std::string random_form(unsigned seed) {
    // Each draw shifts all those after it, so adding, removing or reordering a call to gen()
    // changes the forms of all seeds. RandomLinesReachEveryStep then tells whether the new ones
    // still cover the EZ, TR and incomplete cases.
    std::mt19937 gen(seed);
    const char *const starts[] = {"EZ", "TR", "EZ", "TR", "ez", "T", "", "*"};
    // The length of 18 is needed for the final NUL: built from the literal alone, the string would
    // stop before it and hold 17 characters. Keep the number in step when changing the set.
    const std::string odd("ab *\t\"\\|>&;%$\x01\x7f\xff\r\0", 18);
    // One line in three gets 0 to 119 characters and may pass the 49-character limit; the others
    // get 0 to 11. Of the 64 picks, 0 to 17 take an odd character, 18 to 62 a letter, and 63 a
    // Ctrl-Z one time in four, otherwise the letter l. That is one Ctrl-Z in 256 characters on
    // average, so most forms are not ended at once.
    auto junk = [&gen, &odd](std::string &line) {
        std::size_t length = gen() % 3 == 0 ? gen() % 120 : gen() % 12;
        for (std::size_t i = 0; i < length; ++i) {
            unsigned pick = gen() % 64;
            char c = static_cast<char>('a' + pick % 26);
            if (pick < odd.size())
                c = odd[pick];
            else if (pick == 63 && gen() % 4 == 0)
                c = '\x1a'; // only rarely: it ends the form
            line += c;
        }
    };
    // Half of the lines end in CR LF, a quarter in a bare newline and a quarter in nothing, which
    // joins them to the line that follows.
    const char *const ends[] = {"\r\n", "\r\n", "\n", ""};
    std::string form;
    // The loop draws its count once, giving 0 to 3 header lines. A header left without its end
    // swallows the operation line, since the joined line still begins with an asterisk.
    for (unsigned headers = gen() % 4; headers > 0; --headers) {
        form += "*";
        junk(form);
        form += ends[gen() % 4];
    }
    // Stands directly before the first junk, so it opens the operation line. Junk holds no capital
    // letters, so a lone "T" cannot grow into "TR" by chance.
    form += starts[gen() % 8];
    // Five rounds: the rest of the operation line, three values and the closing row.
    for (int line = 0; line < 5; ++line) {
        junk(form);
        form += ends[gen() % 4];
    }
    return form;
}

const std::string tr_form = "*****\r\nTR\r\ndata.txt\r\napple\r\npear\r\n*****\r\n";

// Called both for the test parameters and by RandomLinesReachEveryStep, so it has to return the
// same rows each time; the fixed seeds see to that.
std::vector<FormRow> form_rows() {
    std::vector<FormRow> rows;
    const std::string mb(1 << 20, 'x'), mb_stars(1 << 20, '*');
    const std::string x47(47, 'x'), x49(49, 'x');
    // The hand-written order is present here, with all its values absent. The {} at the end of
    // later rows means instead that there is no hand-written order and the model alone gives the
    // expectation.
    rows.push_back({"empty_file", "", order({}, {}, {}, {})});
    // With no line end, the megabyte is read in pieces of 49: operation, file name and keyword
    // each get 49 x. The operation is then neither EZ nor TR, so no second keyword is read.
    rows.push_back({"one_mb_line", mb, order(x49, x49, x49, {})});
    // Each piece of 49 begins with an asterisk again and is skipped as a header, up to the end of
    // the form, so no operation is found.
    rows.push_back({"one_mb_line_of_asterisks", mb_stars, order({}, {}, {}, {})});
    // "TR" and 47 x fill the first 49 characters; the next three pieces of the same line become
    // the three values.
    rows.push_back({"one_mb_tr_line", "TR" + mb + "\r\n", order("TR" + x47, x49, x49, x49)});
    // The header breaks into 21,399 pieces of 49 and a last one of 25 asterisks. All of them are
    // skipped, and the order starts cleanly on the line below.
    rows.push_back({"one_mb_header_then_an_order", mb_stars + "\r\nEZ\r\nf\r\nk\r\n",
                    order("EZ", "f", "k", {})});
    // The keyword keeps the first 49 characters. The rest of the line stays unread, since an EZ
    // order takes no further value.
    rows.push_back({"ten_thousand_in_keyword_by_hand",
                    "EZ\r\ndata.txt\r\n" + std::string(10000, 'k') + "\r\n",
                    order("EZ", "data.txt", std::string(49, 'k'), {})});

    // Sizes double from 32 bytes for seed 1 to 4096 for seed 8.
    for (unsigned seed = 1; seed <= 8; ++seed)
        rows.push_back({"random_bytes_" + std::to_string(seed),
                        random_bytes(seed, std::size_t(16) << seed),
                        {}});
    for (unsigned seed = 1; seed <= 32; ++seed)
        rows.push_back({"random_lines_" + std::to_string(seed), random_form(seed), {}});

    // Lines of 48, 49, 50 and 10,000 characters in each line of a TR form.
    const char *const positions[] = {"header",  "operation", "filename",
                                     "keyword", "keyword2",  "trailer"};
    // 49 is the most a value can hold, so 48, 49 and 50 sit around that edge. With 50 f as the
    // file name, the file name keeps 49, the keyword becomes the one left over, "f", and "apple"
    // moves on to be the second keyword.
    for (std::size_t length : {48, 49, 50, 10000}) {
        // The operation line counts its "TR" within the length, which is why the filler is two
        // shorter; a length below 2 would wrap around.
        const std::string long_lines[] = {
            std::string(length, '*'), "TR" + std::string(length - 2, 'o'),
            std::string(length, 'f'), std::string(length, 'k'),
            std::string(length, 'w'), std::string(length, '*')};
        for (int pos = 0; pos < 6; ++pos) {
            // A fresh set of lines for each row, so that one line is replaced and the other five
            // keep their usual text.
            Lines lines = {"*****", "TR", "data.txt", "apple", "pear", "*****"};
            lines[pos] = long_lines[pos];
            std::string form;
            for (const std::string &line : lines)
                form += line + "\r\n";
            rows.push_back(
                {"line_of_" + std::to_string(length) + "_as_" + positions[pos], form, {}});
        }
    }

    // A NUL and a Ctrl-Z before each byte of a TR form, and at its end.
    for (std::size_t at = 0; at <= tr_form.size(); ++at) {
        // The NUL is added as a char. As the string literal "\0" it would add nothing, and the row
        // would be the plain form.
        rows.push_back({"nul_at_" + std::to_string(at),
                        tr_form.substr(0, at) + '\0' + tr_form.substr(at),
                        {}});
        rows.push_back({"ctrl_z_at_" + std::to_string(at),
                        tr_form.substr(0, at) + '\x1a' + tr_form.substr(at),
                        {}});
    }
    return rows;
}

class HostileForm : public testing::TestWithParam<FormRow> {};

TEST_P(HostileForm, RunsExactlyWhatTheFormOrders) {
    const FormRow &row = GetParam();
    formmodel::Order read = formmodel::read_order(row.form);
    if (row.by_hand) {
        ASSERT_EQ(read, *row.by_hand) << "the reading model is wrong";
    }
    Expected e = sheetrun_expected(read);

    Scratch dir;
    dir.write("data.txt", data_txt);
    dir.write("odrform.txt", row.form);
    Recorded run = run_logged(SHEETRUN_EXE, {}, dir, recorder);
    expect_run(run, e);
    EXPECT_EQ(dir.list(), Lines{"data.txt"});
    EXPECT_EQ(dir.read("data.txt"), data_txt);
    for (const std::string &line : run.commands)
        EXPECT_LE(formmodel::characters(line), 111u) << line;
}

INSTANTIATE_TEST_SUITE_P(Sheetrun, HostileForm, testing::ValuesIn(form_rows()),
                         [](const auto &info) { return info.param.name; });

// The random rows reach every part of the chain, not only the early ends.
TEST(HostileFormRows, RandomLinesReachEveryStep) {
    // Without this count, a change to random_form could leave all its forms ending early and the
    // comparison above would still pass.
    int ez = 0, tr = 0, cut_short = 0;
    for (const FormRow &row : form_rows()) {
        if (row.name.rfind("random_lines_", 0) != 0)
            continue;
        formmodel::Order o = formmodel::read_order(row.form);
        // Adds 1 when the ez step is reached, which takes a keyword as well as the operation; tr
        // likewise needs its second keyword.
        ez += o.ez && o.keyword;
        tr += o.tr && o.keyword2;
        cut_short += !o.keyword;
    }
    EXPECT_GT(ez, 0);
    EXPECT_GT(tr, 0);
    EXPECT_GT(cut_short, 0);
}

// --- odd things in the form's place --------------------------------------

// What stands where the form would be.
struct FormStandIn {
    const char *name;
    // A function rather than a ready-made path, because each test has its own scratch directory,
    // which does not exist yet when the table is built.
    void (*make)(const Scratch &);
    const char *err;
};

// symlink does not look at its target, so a dangling link can be made. A failed assertion leaves
// this function but not the test that called it.
void link_to(const Scratch &dir, const char *target) {
    ASSERT_EQ(symlink(target, dir.file("odrform.txt").c_str()), 0);
}

// The relative target is resolved from the link's own directory, where no test creates gone.txt.
void link_to_missing(const Scratch &d) {
    link_to(d, "gone.txt");
}
void link_to_zero(const Scratch &d) {
    link_to(d, "/dev/zero");
}
void link_to_urandom(const Scratch &d) {
    link_to(d, "/dev/urandom");
}

// A link is never followed, also one that leads nowhere yet: nothing is
// written, and the link stays as it was.
const FormStandIn sheetnew_places[] = {
    {"link_to_missing_file", link_to_missing, "sheetnew: odrform.txt: is a symbolic link\n"},
    {"link_to_dev_zero", link_to_zero, "sheetnew: odrform.txt: is a symbolic link\n"},
    {"link_to_dev_urandom", link_to_urandom, "sheetnew: odrform.txt: is a symbolic link\n"},
};

class SheetnewFormPlace : public testing::TestWithParam<FormStandIn> {};

TEST_P(SheetnewFormPlace, WritesNothingThroughIt) {
    const FormStandIn &p = GetParam();
    Scratch dir;
    dir.write("data.txt", data_txt);
    p.make(dir);
    std::string target = std::filesystem::read_symlink(dir.file("odrform.txt")).string();
    Result r = testsupport::run({SHEETNEW_EXE, {}, dir.path(), "", {}, 10});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, p.err);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.list(), (Lines{"data.txt", "odrform.txt"}));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("odrform.txt")).string(), target);
}

INSTANTIATE_TEST_SUITE_P(Hostile, SheetnewFormPlace, testing::ValuesIn(sheetnew_places),
                         [](const auto &info) { return std::string(info.param.name); });

// --- argrun's arguments of any length ------------------------------------

struct ArgRow {
    std::string name;
    Lines args;
};

// Gives 18 rows, five lengths in four positions less the two skipped. The other three arguments
// keep ordinary values, so a refusal can be traced to the long one.
std::vector<ArgRow> arg_rows() {
    std::vector<ArgRow> rows;
    const char *const positions[] = {"operation", "filename", "keyword", "keyword2"};
    for (std::size_t length : {0, 1, 200, 300, 100000}) {
        for (int pos = 0; pos < 4; ++pos) {
            // Rows of the argrun table already: an empty operation, a keyword of 300.
            if ((pos == 0 && length == 0) || (pos == 2 && length == 300))
                continue;
            Lines args = {"TR", "data.txt", "apple", "pear"};
            const char fill[] = {'r', 'f', 'k', 'w'};
            args[pos] = std::string(length, fill[pos]);
            // Keeps the row a tr order: 200 characters become T and 199 r, and a length of 1
            // leaves just "T". The test below likewise looks at the first letter alone.
            if (pos == 0 && length > 0)
                args[pos][0] = 'T';
            rows.push_back({std::string(positions[pos]) + "_of_" + std::to_string(length), args});
        }
    }
    return rows;
}

class HostileArguments : public testing::TestWithParam<ArgRow> {};

TEST_P(HostileArguments, LongLinesAreRefusedTheRestRuns) {
    const Lines &args = GetParam().args;
    Expected e;
    e.ran("cleanup 20");
    e.out += "Before files sweeped.\n";
    e.ran("pause");
    auto tool = [&e](const std::string &line) {
        if (line.size() <= 123)
            return e.ran(line);
        e.err += "argrun: not run: longer than 123 characters: " +
                 line.substr(0, line.size() - (line.back() == '\n')) + "\n";
    };
    tool("ref " + args[1] + " " + args[2]);
    if (args[0][0] == 'T')
        tool("tr temp.txt " + args[2] + " " + args[3] + "\n");
    e.out += "Process Finished.\n";
    e.ran("del temp.txt");
    e.ran("dir *.txt | more");
    e.ran("pause\n");

    Scratch dir;
    dir.write("data.txt", data_txt);
    Recorded run = run_logged(ARGRUN_EXE, args, dir, recorder);
    expect_run(run, e);
    EXPECT_EQ(dir.list(), Lines{"data.txt"});
}

INSTANTIATE_TEST_SUITE_P(Argrun, HostileArguments, testing::ValuesIn(arg_rows()),
                         [](const auto &info) { return info.param.name; });

// --- interpreters that cannot run or crash -------------------------------

const std::string ez_form = "*****\r\nEZ\r\ndata.txt\r\napple\r\n";
// Must agree with ez_form line by line, the pause before each tool included.
const Lines sheetrun_lines = {
    "cleanup 30",      "pause",        "ref data.txt apple", "pause",  "ez temp.txt apple",
    "del odrform.txt", "del temp.txt", "dir *.txt | more",   "pause\n"};
const Lines argrun_args = {"TR", "data.txt", "apple", "pear"};
const Lines argrun_lines = {
    "cleanup 20",       "pause",  "ref data.txt apple", "tr temp.txt apple pear\n", "del temp.txt",
    "dir *.txt | more", "pause\n"};

// Describes one program together with a fixed order and what it gives, so that the same test
// bodies serve both sheetrun and argrun.
struct Runner {
    const char *name;
    std::string program;
    Lines args;
    std::string form; // empty: no form
    Lines lines;      // every line it hands on, for this order
    std::string out;  // its own output alone
    // Its output up to the listing on the built-in interpreter, when the
    // tools print nothing and standard input is at its end.
    std::string builtin_head;
};

// Copies strings defined further up, among them prompt, ez_form and the line lists. Globals of one
// file are initialized in the order of their definition, so the table has to stay below them.
const Runner runners[] = {
    {"sheetrun",
     SHEETRUN_EXE,
     {},
     ez_form,
     sheetrun_lines,
     "Before files sweeped.\nref data.txt apple\nez temp.txt apple\nProcess Finished.\n",
     "Before files sweeped.\nref data.txt apple\n" + prompt + "ez temp.txt apple\n" + prompt +
         "Process Finished.\n"},
    {"argrun", ARGRUN_EXE, argrun_args, "", argrun_lines,
     "Before files sweeped.\nProcess Finished.\n",
     "Before files sweeped.\n" + prompt + "Process Finished.\n"},
};

// The directory as it was before the run, which is also what must be left when no del is carried
// out.
Lines files_of(const Runner &runner) {
    return runner.form.empty() ? Lines{"data.txt"} : Lines{"data.txt", "odrform.txt"};
}

class BadInterpreter : public testing::TestWithParam<Runner> {
  protected:
    void SetUp() override {
        dir.write("data.txt", data_txt);
        if (!GetParam().form.empty())
            dir.write("odrform.txt", GetParam().form);
    }
    // gtest builds a new fixture for each test, so the directory is not shared between them.
    Scratch dir;
};

// Nothing could start, so nothing was deleted: the form is still there.
TEST_P(BadInterpreter, ADirectoryIsReportedForEveryLine) {
    const Runner &runner = GetParam();
    Scratch elsewhere;
    Recorded run = run_logged(runner.program, runner.args, dir, {{"COMSPEC", elsewhere.path()}});
    std::string err;
    for (const std::string &line : runner.lines)
        err += std::string(runner.name) + ": not run: " + elsewhere.path() +
               ": Permission denied: " + line.substr(0, line.size() - (line.back() == '\n')) + "\n";
    EXPECT_EQ(run.commands, Lines{});
    EXPECT_EQ(run.result.out, runner.out);
    EXPECT_EQ(run.result.err, err);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(dir.list(), files_of(runner));
}

// A crash is a command's result, which is never looked at: every line is
// still handed on, in order.
TEST_P(BadInterpreter, OneThatCrashesIsHandedEveryLine) {
    const Runner &runner = GetParam();
    Recorded run = run_logged(runner.program, runner.args, dir,
                              {{"COMSPEC", MISBEHAVE_EXE}, {"MISBEHAVE", "crash"}});
    EXPECT_EQ(run.commands, runner.lines);
    EXPECT_EQ(run.result.out, runner.out);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.signal, 0);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(dir.list(), files_of(runner));
}

INSTANTIATE_TEST_SUITE_P(Hostile, BadInterpreter, testing::ValuesIn(runners),
                         [](const auto &info) { return std::string(info.param.name); });

// --- the built-in interpreter ---------------------------------------------

// The listing that "dir *.txt" gives of `names`, and the last pause.
std::string listing_and_pause(const Scratch &dir, const Lines &names) {
    // The result is a regular expression, so special characters in the path are escaped first: in
    // the replacement, $& stands for the matched character, and "a.b" becomes "a\.b". Otherwise a
    // dot in the directory's name would match any character.
    return "\n Directory of " +
           std::regex_replace(dir.path(), std::regex("[.+*?^$()\\[\\]{}|\\\\]"), "\\$&") + "\n\n" +
           testsupport::listing_pattern(dir, names) + "Press any key to continue \\. \\. \\.\n";
}

void expect_output(const Result &r, const std::string &head, const Scratch &dir,
                   const Lines &listed) {
    // The fixed part is compared as plain text, the listing as a pattern. This has to be an
    // assertion: if the output is shorter than head, it returns before substr below is given a
    // position past the end, which would throw.
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_TRUE(
        std::regex_match(r.out.substr(head.size()), std::regex(listing_and_pause(dir, listed))))
        << r.out.substr(head.size());
}

// Not one of cleanup, ref, ez and tr can be found, and the run goes on.
class PathWithoutTheTools : public testing::TestWithParam<Runner> {};

TEST_P(PathWithoutTheTools, EachToolIsABadCommandAndTheRunGoesOn) {
    const Runner &runner = GetParam();
    Scratch dir, empty;
    dir.write("data.txt", data_txt);
    if (!runner.form.empty())
        dir.write("odrform.txt", runner.form);
    Result r = testsupport::run({runner.program,
                                 runner.args,
                                 dir.path(),
                                 "",
                                 {{"COMSPEC", std::nullopt}, {"PATH", empty.path()}},
                                 20});
    // Each tool's line names the tool; del finds no temp.txt.
    std::string bad;
    // Derives the messages from the lines themselves. "pause\n" needs its own test because it has
    // no space, so the whole line, newline included, becomes the name; "tr temp.txt apple pear\n"
    // is cut at its first space and gives "tr".
    for (const std::string &line : runner.lines) {
        std::string name = line.substr(0, line.find(' '));
        if (name != "pause" && name != "pause\n" && name != "del" && name != "dir")
            bad += "Bad command or file name - " + name + "\n";
    }
    EXPECT_EQ(r.err, bad + "File not found\n");
    expect_output(r, runner.builtin_head, dir, {"data.txt"});
    EXPECT_EQ(r.status, 1);
    // sheetrun's form is gone here: del is built in and works without the tools.
    EXPECT_EQ(dir.list(), Lines{"data.txt"});
}

INSTANTIATE_TEST_SUITE_P(Hostile, PathWithoutTheTools, testing::ValuesIn(runners),
                         [](const auto &info) { return std::string(info.param.name); });

// Values that a shell or DOS would take for operators reach the tools as
// plain words: no second command, no redirection, no expansion. And a line
// ends at its first newline or carriage return, so that an argument holding
// one can never put a second command behind it.
struct ToolRow {
    const char *name;
    std::string form; // for sheetrun; empty: argrun with `args`
    Lines args;
    std::string head; // standard output up to the listing
    std::string err;
    // Used twice: for the names in the printed listing and for the directory after the run. Both
    // come after the del lines, so neither the form nor temp.txt belongs here.
    Lines left;
    std::string result; // result.txt, when tr wrote one
};

// Words are split at spaces and nothing else. "x|del data.txt" therefore reaches tr as two words,
// one too many, hence its usage message, whereas "pear>out.txt;rm" stays one word and ends up in
// result.txt as it is. "File not found" is expected in the rows where ref wrote no temp.txt for
// the closing del to remove.
const ToolRow tool_rows[] = {
    {"redirect_and_pipe",
     "TR\ndata.txt\napple>out.txt\nx|del data.txt\n",
     {},
     "Before files sweeped.\nref data.txt apple>out.txt\n" + prompt +
         "ref: 0 line(s) written to temp.txt\ntr temp.txt apple>out.txt x|del data.txt\n" + prompt +
         "Process Finished.\n",
     "usage: tr FILE OLD NEW\n",
     {"data.txt"},
     ""},
    {"command_substitution",
     "EZ\ndata.txt\n$(touch x)\n",
     {},
     "Before files sweeped.\nref data.txt $(touch x)\n" + prompt + "ez temp.txt $(touch x)\n" +
         prompt + "Process Finished.\n",
     "usage: ref FILE KEYWORD\nusage: ez FILE KEYWORD\nFile not found\n",
     {"data.txt"},
     ""},
    {"variable",
     "EZ\n%PATH%\napple\n",
     {},
     "Before files sweeped.\nref %PATH% apple\n" + prompt + "ez temp.txt apple\n" + prompt +
         "Process Finished.\n",
     "ref: %PATH%: No such file or directory\nez: temp.txt: No such file or directory\n"
     "File not found\n",
     {"data.txt"},
     ""},
    {"redirect_in_the_new_word",
     "TR\ndata.txt\napple\npear>out.txt;rm\n",
     {},
     "Before files sweeped.\nref data.txt apple\n" + prompt +
         "ref: 1 line(s) written to temp.txt\ntr temp.txt apple pear>out.txt;rm\n" + prompt +
         "tr: 1 line(s) written to result.txt\nProcess Finished.\n",
     "",
     {"data.txt", "result.txt"},
     "an pear>out.txt;rm a day\n"},
    // A line break in a value: the line is not run, whatever follows it.
    {"argrun_newline_in_keyword",
     "",
     {"EZ", "data.txt", "apple\ndel data.txt"},
     "Before files sweeped.\n" + prompt + "Process Finished.\n",
     "argrun: not run: holds a line break: ref data.txt apple\n"
     "argrun: not run: holds a line break: ez temp.txt apple\n"
     "File not found\n",
     {"data.txt"},
     ""},
    {"argrun_carriage_return_in_filename",
     "",
     {"TR", "data.txt\rdel data.txt", "apple", "pear"},
     "Before files sweeped.\n" + prompt + "Process Finished.\n",
     "argrun: not run: holds a line break: ref data.txt\n"
     "tr: temp.txt: No such file or directory\nFile not found\n",
     {"data.txt"},
     ""},
    {"argrun_newline_in_second_keyword",
     "",
     {"TR", "data.txt", "apple", "pear\ndel data.txt"},
     "Before files sweeped.\n" + prompt +
         "ref: 1 line(s) written to temp.txt\n"
         "Process Finished.\n",
     "argrun: not run: holds a line break: tr temp.txt apple pear\n",
     {"data.txt"},
     ""},
};

class ToolValues : public testing::TestWithParam<ToolRow> {};

TEST_P(ToolValues, AreWordsForTheToolsAndNothingMore) {
    const ToolRow &row = GetParam();
    Scratch dir;
    dir.write("data.txt", data_txt);
    if (!row.form.empty())
        dir.write("odrform.txt", row.form);
    // Leaves COMSPEC without a value, so the built-in interpreter runs the real tools from
    // TOOLS_DIR.
    Result r = testsupport::run({row.form.empty() ? ARGRUN_EXE : SHEETRUN_EXE,
                                 row.args,
                                 dir.path(),
                                 "",
                                 {{"COMSPEC", std::nullopt}, {"PATH", TOOLS_DIR}},
                                 20});
    EXPECT_EQ(r.err, row.err);
    expect_output(r, row.head, dir, row.left);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.list(), row.left);
    // Several rows carry "del data.txt" inside a value; an unchanged file shows that it was not
    // carried out.
    EXPECT_EQ(dir.read("data.txt"), data_txt);
    if (!row.result.empty()) {
        EXPECT_EQ(dir.read("result.txt"), row.result);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, ToolValues, testing::ValuesIn(tool_rows),
                         [](const auto &info) { return std::string(info.param.name); });

// A ref that never ends, and the user's Ctrl-C at the terminal while it runs:
// the whole run stops there. Nothing after ref runs, so the form stays.
class Interrupted : public testing::TestWithParam<Runner> {};

TEST_P(Interrupted, CtrlCDuringAToolStopsTheRun) {
    const Runner &runner = GetParam();
    Scratch dir, bin, logdir;
    dir.write("data.txt", data_txt);
    if (!runner.form.empty())
        dir.write("odrform.txt", runner.form);
    // Puts the hanging program in place under the name ref. Its directory comes first in PATH, so
    // it hides the real ref, while the other tools are still found in TOOLS_DIR.
    ASSERT_EQ(symlink(MISBEHAVE_EXE, bin.file("ref").c_str()), 0);
    const std::string log = logdir.file("log");
    // Created empty so that the polling below has a file to read before ref writes to it. It lies
    // outside dir, which keeps it out of the listing at the end.
    testsupport::write_file(log, "");

    testsupport::Terminal term({runner.program,
                                runner.args,
                                dir.path(),
                                "",
                                {{"COMSPEC", std::nullopt},
                                 {"PATH", bin.path() + ":" + TOOLS_DIR},
                                 {"MISBEHAVE", "hang"},
                                 {"RECORDER_LOG", log}},
                                20});
    // The first pause comes before ref, so a key has to be typed to get there, and not before the
    // prompt is shown.
    ASSERT_TRUE(term.wait_for("Press any key to continue . . .")) << term.shown();
    term.type("x");
    // Waits up to 1000 times 10 ms, about ten seconds, for ref to leave its record. A Ctrl-C sent
    // earlier could arrive during the pause and would test something else.
    for (int i = 0; i < 1000 && testsupport::read_file(log).empty(); ++i)
        usleep(10000);
    ASSERT_EQ(testsupport::read_records(testsupport::read_file(log)), Lines{"apple"})
        << "ref did not start";
    // Byte 3 is Ctrl-C; the terminal turns it into SIGINT for the foreground process group.
    term.type("\x03");
    Result r = term.finish();

    // The program itself must end by the signal, not exit with the status 1 of a finished run.
    EXPECT_EQ(r.signal, SIGINT) << r.out;
    EXPECT_EQ(r.out.find("Process Finished."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ez temp.txt"), std::string::npos) << r.out;
    EXPECT_EQ(dir.list(), files_of(runner));
    if (!runner.form.empty()) {
        EXPECT_EQ(dir.read("odrform.txt"), runner.form);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Interrupted, testing::ValuesIn(runners),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
