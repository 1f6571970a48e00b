// Every line in the order in which it was produced: each diagnostic that the
// three programs and the built-in interpreter can write, with standard output
// and standard error going to one file, to one pipe and to one terminal, as a
// user's log or screen has them.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::Result;
using testsupport::Scratch;

namespace {

using Env = std::map<std::string, std::optional<std::string>>;
using Lines = std::vector<std::string>;

// Ends without a newline, since the programs stop here to wait for a key; OnATerminal looks for
// this exact text to know when to press one.
const std::string prompt = "Press any key to continue . . .";
const std::string paused = prompt + "\n"; // at the end of standard input, or after a key
const std::string stars(30, '*');
// Long enough to pass the limit of 123 in both commands built from it: "ref data.dat " makes 13 +
// 120 = 133 characters and "ez temp.txt " makes 12 + 120 = 132.
const std::string long_keyword(120, 'k');
// Must name a file that does not exist, because not_run() spells out the system's message for
// exactly that error.
const char *const no_interpreter = "/nonexistent/command.com";

// Three heading lines come first, so the operation is the fourth line of the form, followed by the
// file name and the keywords. Lines end in CR LF, and the caller gives those endings for its own
// part.
std::string form(const std::string &lines) {
    return stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars + "\r\n" + lines;
}

// ASCII text as UTF-16LE with its mark.
std::string utf16(const std::string &text) {
    // The mark counts in byte positions: "EZ\r\ndata.dat\r\n" is 14 characters, so 2 + 14 * 2 = 30
    // bytes, and a lone "x" added after them is the half character reported at byte 30.
    std::string bytes = "\xff\xfe";
    // The zero byte has to be added as a char; as a string literal it would count as empty and add
    // nothing.
    for (char c : text)
        bytes += std::string(1, c) + '\0';
    return bytes;
}

// The built-in interpreter with the stand-in tools (found at once, or after a
// folder of PATH without them), or with none of them, or an interpreter that
// cannot be started at all.
enum class Setting { tools, tools_after_a_folder_without_them, no_tools, no_interpreter };

Env env_for(Setting setting) {
    switch (setting) {
    case Setting::tools:
        return {{"COMSPEC", std::nullopt}, {"PATH", TOOLS_DIR}};
    case Setting::tools_after_a_folder_without_them:
        return {{"COMSPEC", std::nullopt}, {"PATH", "/nonexistent:" TOOLS_DIR}};
    case Setting::no_tools:
        return {{"COMSPEC", std::nullopt}, {"PATH", "/nonexistent"}};
    case Setting::no_interpreter:
        break;
    }
    return {{"COMSPEC", no_interpreter}, {"PATH", TOOLS_DIR}};
}

// For example, not_run("argrun", "pause") gives "argrun: not run: /nonexistent/command.com: No
// such file or directory: pause" and a newline.
std::string not_run(const std::string &prog, const std::string &line) {
    return prog + ": not run: " + no_interpreter + ": No such file or directory: " + line + "\n";
}

// One run and the whole log it must leave. The three OrderOfLines tests share each row and all
// expect exit status 1, so a run that succeeds does not belong here.
struct Row {
    const char *name;
    const char *program;
    Lines args;
    Setting setting;
    std::string form; // empty: no odrform.txt
    // Called last in SetUp and without a null check, so a row that needs no preparation passes
    // `nothing`. It returns void, which lets the lambdas use ASSERT_EQ.
    void (*prepare)(const Scratch &);
    std::string expected; // both streams, as one log holds them
};

// GoogleTest finds this by argument type and prints the row's name in a failure instead of its raw
// bytes.
void PrintTo(const Row &row, std::ostream *os) {
    *os << row.name;
}

void nothing(const Scratch &) {}

const std::string sr = "sheetrun", ar = "argrun";

// A form that lacks a line the order needs: no tool runs, and the run ends
// as always, with no temp.txt to delete and no .txt file left to list.
std::string short_form(const std::string &lacking) {
    return "Before files sweeped.\nsheetrun: odrform.txt: " + lacking +
           "\nProcess Finished.\n"
           "File not found\n" // del temp.txt
           "File not found\n" // dir *.txt | more
           + paused;
}

const Row rows[] = {
    {"sheetrun_without_a_form",
     SHEETRUN_EXE,
     {},
     Setting::tools,
     "",
     nothing,
     "Before files sweeped.\n"
     "sheetrun: odrform.txt: No such file or directory\n"},
    {"sheetrun_form_without_an_operation_line",
     SHEETRUN_EXE,
     {},
     Setting::tools,
     stars + "\r\n" + stars + "\r\n",
     nothing,
     short_form("no operation line")},
    // Forms too short for a mark, after a search of PATH that failed in its
    // first folder: short forms, read whole.
    {"sheetrun_empty_form",
     SHEETRUN_EXE,
     {},
     Setting::tools_after_a_folder_without_them,
     "",
     [](const Scratch &d) { d.write("odrform.txt", ""); },
     short_form("no operation line")},
    {"sheetrun_form_of_a_line_break",
     SHEETRUN_EXE,
     {},
     Setting::tools_after_a_folder_without_them,
     "\r\n",
     nothing,
     short_form("no file name line")},
    {"sheetrun_form_without_a_file_name_line",
     SHEETRUN_EXE,
     {},
     Setting::tools,
     form("EZ\r\n"),
     nothing,
     short_form("no file name line")},
    {"sheetrun_form_without_a_keyword_line",
     SHEETRUN_EXE,
     {},
     Setting::tools,
     form("EZ\r\ndata.dat\r\n"),
     nothing,
     short_form("no keyword line")},
    {"sheetrun_form_without_a_second_keyword_line",
     SHEETRUN_EXE,
     {},
     Setting::tools,
     form("TR\r\ndata.dat\r\napple\r\n"),
     nothing,
     "Before files sweeped.\n"
     "ref data.dat apple\n" +
         paused +
         "ref: 1 line(s) written to temp.txt\n"
         "sheetrun: odrform.txt: no second keyword line\n"
         "Process Finished.\n"
         "File not found\n" +
         paused},
    {"sheetrun_form_converted_in_part",
     SHEETRUN_EXE,
     {},
     Setting::tools,
     utf16("EZ\r\ndata.dat\r\n") + "x",
     nothing,
     "Before files sweeped.\n"
     "sheetrun: odrform.txt: not valid UTF-16 at byte 30 (half a character at the end); read up "
     "to there\n"
     "sheetrun: odrform.txt: no keyword line\n"
     "Process Finished.\n"
     "File not found\n"
     "File not found\n" +
         paused},
    {"sheetrun_interpreter_not_started",
     SHEETRUN_EXE,
     {},
     Setting::no_interpreter,
     form("EZ\r\ndata.dat\r\napple\r\n"),
     nothing,
     not_run(sr, "cleanup 30") + "Before files sweeped.\nref data.dat apple\n" +
         not_run(sr, "pause") + not_run(sr, "ref data.dat apple") + "ez temp.txt apple\n" +
         not_run(sr, "pause") + not_run(sr, "ez temp.txt apple") + not_run(sr, "del odrform.txt") +
         "Process Finished.\n" + not_run(sr, "del temp.txt") + not_run(sr, "dir *.txt | more") +
         not_run(sr, "pause")},
    {"sheetrun_tools_not_found",
     SHEETRUN_EXE,
     {},
     Setting::no_tools,
     form("EZ\r\ndata.dat\r\napple\r\n"),
     nothing,
     "Bad command or file name - cleanup\n"
     "Before files sweeped.\n"
     "ref data.dat apple\n" +
         paused +
         "Bad command or file name - ref\n"
         "ez temp.txt apple\n" +
         paused +
         "Bad command or file name - ez\n"
         "Process Finished.\n"
         "File not found\n"
         "File not found\n" +
         paused},
    // A folder where temp.txt should be: the tools say so, and del refuses it.
    {"sheetrun_temp_txt_is_a_folder",
     SHEETRUN_EXE,
     {},
     Setting::tools,
     form("EZ\r\ndata.dat\r\napple\r\n"),
     [](const Scratch &d) { ASSERT_EQ(mkdir(d.file("temp.txt").c_str(), 0755), 0); },
     "cleanup: temp.txt: not a file, left in place\n"
     "Before files sweeped.\n"
     "ref data.dat apple\n" +
         paused +
         "ref: temp.txt: Is a directory\n"
         "ez temp.txt apple\n" +
         paused +
         "ez: temp.txt: Is a directory\n"
         "Process Finished.\n"
         "Access denied\n"
         "File not found\n" +
         paused},
    {"argrun_interpreter_not_started",
     ARGRUN_EXE,
     {"TR", "data.dat", "apple", "pear"},
     Setting::no_interpreter,
     "",
     nothing,
     not_run(ar, "cleanup 20") + "Before files sweeped.\n" + not_run(ar, "pause") +
         not_run(ar, "ref data.dat apple") + not_run(ar, "tr temp.txt apple pear") +
         "Process Finished.\n" + not_run(ar, "del temp.txt") + not_run(ar, "dir *.txt | more") +
         not_run(ar, "pause")},
    {"argrun_line_too_long",
     ARGRUN_EXE,
     {"EZ", "data.dat", long_keyword},
     Setting::tools,
     "",
     nothing,
     "Before files sweeped.\n" + paused +
         "argrun: not run: longer than 123 characters: ref data.dat " + long_keyword +
         "\n"
         "argrun: not run: longer than 123 characters: ez temp.txt " +
         long_keyword +
         "\n"
         "Process Finished.\n"
         "File not found\n"
         "File not found\n" +
         paused},
    {"argrun_tools_not_found",
     ARGRUN_EXE,
     {"EZ", "data.dat", "apple"},
     Setting::no_tools,
     "",
     nothing,
     "Bad command or file name - cleanup\n"
     "Before files sweeped.\n" +
         paused +
         "Bad command or file name - ref\n"
         "Bad command or file name - ez\n"
         "Process Finished.\n"
         "File not found\n"
         "File not found\n" +
         paused},
    {"sheetnew_form_cannot_be_made",
     SHEETNEW_EXE,
     {},
     Setting::tools,
     "",
     [](const Scratch &d) { ASSERT_EQ(mkdir(d.file("odrform.txt").c_str(), 0755), 0); },
     "sheetnew: odrform.txt: Is a directory\n"},
    {"sheetnew_write_fails",
     "/usr/bin/prlimit", // util-linux
     {"--fsize=100", SHEETNEW_EXE},
     Setting::tools,
     "",
     nothing,
     "sheetnew: odrform.txt: File too large\n"},
};

// GoogleTest builds a new fixture for each test, so a form deleted or a temp.txt left by one run
// is not there for the next.
class OrderOfLines : public testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        const Row &row = GetParam();
        dir.write("data.dat", "apple pie\npear tart\n");
        // An empty form means no file at all, which gives a different diagnostic from a form that
        // lacks its lines.
        if (!row.form.empty())
            dir.write("odrform.txt", row.form);
        // A failed ASSERT in here leaves only the lambda, but GoogleTest then skips the test body
        // because SetUp had a fatal failure.
        row.prepare(dir);
    }
    testsupport::Command command() const {
        const Row &row = GetParam();
        return {row.program, row.args, dir.path(), "", env_for(row.setting), 20};
    }
    Scratch dir;
};

// Standard output to a file is normally buffered in blocks while standard error is not, so a
// program that does not flush before a diagnostic or before starting a command puts its lines out
// of order. Comparing the whole text catches that.
TEST_P(OrderOfLines, InOneFile) {
    Result r = testsupport::run_together(command(), testsupport::Together::file);
    EXPECT_EQ(r.out, GetParam().expected);
    // Matters most for sheetnew_write_fails: passing the file size limit raises SIGXFSZ, which by
    // default ends the process before it can report "File too large".
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
}

TEST_P(OrderOfLines, InOnePipe) {
    Result r = testsupport::run_together(command(), testsupport::Together::pipe);
    EXPECT_EQ(r.out, GetParam().expected);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
}

// On a terminal each pause waits for a key, which the test gives as soon as
// the prompt shows.
TEST_P(OrderOfLines, OnATerminal) {
    const std::string &expected = GetParam().expected;
    testsupport::Terminal term(command());
    for (auto at = expected.find(prompt); at != std::string::npos;
         at = expected.find(prompt, at + 1)) {
        ASSERT_TRUE(term.wait_for(prompt)) << term.shown();
        term.type(" ");
    }
    Result r = term.finish();
    EXPECT_EQ(r.out, testsupport::crlf(expected));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Diagnostics, OrderOfLines, testing::ValuesIn(rows),
                         [](const auto &info) { return std::string(info.param.name); });

// `argrun ... | tee log` at a terminal: the prompt of each pause reaches the
// pipe, and so the screen, before the key is pressed, and the log holds all
// that standard output carried. (Standard error goes to the screen straight,
// so only the prompts are waited for.)
TEST(PauseIntoAPipe, PromptArrivesBeforeTheKey) {
    Scratch dir;
    dir.write("data.dat", "apple pie\npear tart\n");
    // The word after the script becomes $0, which passes the program's path without quoting it
    // inside the script. PATH needs the system folders as well, for tee.
    testsupport::Terminal term({"/bin/sh",
                                {"-c", "\"$0\" EZ data.dat apple | tee log", ARGRUN_EXE},
                                dir.path(),
                                "",
                                {{"COMSPEC", std::nullopt}, {"PATH", TOOLS_DIR ":/usr/bin:/bin"}},
                                20});
    // No key has been sent yet, so a prompt held back in argrun's buffer would never arrive and
    // the wait would fail.
    ASSERT_TRUE(term.wait_for("Before files sweeped.\r\n" + prompt, 5000)) << term.shown();
    term.type(" ");
    ASSERT_TRUE(term.wait_for(prompt, 5000)) << term.shown();
    term.type(" ");
    Result r = term.finish();
    // The exit status is left out, as a pipeline returns that of its last command, here tee.
    EXPECT_EQ(r.signal, 0) << r.out;
    // The log has bare newlines, unlike the screen, because tee writes the bytes to the file
    // without passing them through the terminal.
    EXPECT_EQ(dir.read("log"), "Before files sweeped.\n" + paused +
                                   "ref: 1 line(s) written to temp.txt\n"
                                   "[apple] pie\n"
                                   "Process Finished.\n" +
                                   paused);
}

// A prompt that cannot be written, the first write of the run to fail, is
// said on the terminal while the pause waits for its key: said after it, it
// would come too late for a user who sees no prompt. Standard output is a
// file at its size limit, or a non-blocking pipe with room for the sweep's
// line alone; the keys come from the terminal, where the message goes.
enum class Lost { to_a_file_at_its_size_limit, to_a_full_non_blocking_pipe };

struct LostPrompt {
    const char *name;
    Lost where;
    const char *why;
};

const LostPrompt lost_prompts[] = {
    {"file_at_its_size_limit", Lost::to_a_file_at_its_size_limit, "File too large"},
    {"full_non_blocking_pipe", Lost::to_a_full_non_blocking_pipe,
     "Resource temporarily unavailable"},
};

void PrintTo(const LostPrompt &row, std::ostream *os) {
    *os << row.name;
}

class LostPromptAtAPause : public testing::TestWithParam<LostPrompt> {};

TEST_P(LostPromptAtAPause, IsSaidBeforeTheKey) {
    const LostPrompt &row = GetParam();
    Scratch dir, io;
    dir.write("data.dat", "apple pie\n");
    testsupport::Command command{ARGRUN_EXE,
                                 {"EZ", "data.dat", "apple"},
                                 dir.path(),
                                 "",
                                 {{"COMSPEC", std::nullopt}, {"PATH", TOOLS_DIR}},
                                 20};
    int out = -1, drain = -1;
    if (row.where == Lost::to_a_file_at_its_size_limit) {
        // 30 bytes: the sweep's line, and 8 of the prompt.
        command.args.insert(command.args.begin(), {"--fsize=30", command.program});
        command.program = "/usr/bin/prlimit"; // util-linux; it becomes the runner
        out = open(io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_NE(out, -1);
    } else {
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        drain = ends[0];
        out = ends[1];
        // One page, full but for the 22 bytes of the sweep's line.
        ASSERT_EQ(fcntl(out, F_SETPIPE_SZ, 4096), 4096);
        const std::string fill(4096 - 22, 'x');
        ASSERT_EQ(write(out, fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
        ASSERT_EQ(fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK), 0);
    }
    testsupport::Terminal term(command, out);
    close(out);
    const std::string said = "argrun: write error: " + std::string(row.why) + "\r\n";
    auto waits = [&] { return testsupport::reads_a_terminal(term.pid()); };
    ASSERT_TRUE(term.wait_until(waits)) << "no pause:\n" << term.shown();
    // Written before the pause reads its key, if at all.
    EXPECT_TRUE(term.wait_for(said, 2000)) << "not said at the pause:\n" << term.shown();
    term.type(" ");
    // The listing finds no .txt file, just before the last pause.
    ASSERT_TRUE(term.wait_for("File not found\r\n")) << term.shown();
    ASSERT_TRUE(term.wait_until(waits)) << "no last pause:\n" << term.shown();
    term.type(" ");
    Result r = term.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("write error"), r.out.rfind("write error")) << "said twice:\n" << r.out;
    if (drain != -1)
        close(drain);
}

INSTANTIATE_TEST_SUITE_P(Unwritable, LostPromptAtAPause, testing::ValuesIn(lost_prompts),
                         [](const auto &info) { return std::string(info.param.name); });

// A terminal left non-blocking by a program before, its output stopped
// (Ctrl-S): the write of the sweep's line fails, and the flush after it has
// nothing to write, so no flush gives its reason again. The failure is said
// all the same, at once, before the pause, and without a reason (it is no
// longer known). Standard error goes to a file: the terminal takes nothing.
TEST(StoppedTerminalOutput, AFailedWriteWhoseReasonIsGoneIsSaidAlone) {
    Scratch dir;
    dir.write("data.dat", "apple pie\n");
    testsupport::Terminal term(
        {"/bin/sh",
         {"-c", "read -r go && \"$0\" && exec \"$1\" EZ data.dat apple 2>errors", NONBLOCKING_EXE,
          ARGRUN_EXE},
         dir.path(),
         "",
         {{"COMSPEC", std::nullopt}, {"PATH", TOOLS_DIR}},
         20});
    term.type("\x13go\r"); // Ctrl-S, then the line that starts the runner
    auto runner_waits = [&] {
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(term.pid()) + "/comm"), name);
        // In poll(2) without a child: at the pause, which polls a terminal
        // left non-blocking rather than reading it. (Asleep alone is not
        // enough: under qemu-user the emulator's own start sleeps too.)
        return name == "argrun" && testsupport::descendants(term.pid()).empty() &&
               testsupport::polls(term.pid());
    };
    ASSERT_TRUE(term.wait_until(runner_waits)) << "no pause";
    EXPECT_EQ(dir.read("errors"), "argrun: write error\n");
    term.type("\x11 ");                                 // Ctrl-Q, and a key
    ASSERT_TRUE(term.wait_for(prompt)) << term.shown(); // the last pause's
    term.type(" ");
    Result r = term.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("errors"), "argrun: write error\nFile not found\n");
}

} // namespace
