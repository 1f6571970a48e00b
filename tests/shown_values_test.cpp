// Values that would make the screen show a line other than the one that
// runs: backspaces over a file name, a keyword hidden by an escape sequence,
// a right-to-left override, a C1 control and a stray byte. On a terminal the
// echo of each command line and each "not run" line that quotes one show
// those as `?`; a file or a pipe gets the bytes, and the interpreter always
// gets the line byte for byte. Standard output and standard error are each
// judged by where they go.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::Scratch;
using testsupport::Terminal;

namespace {

// A value as the interpreter gets it, and as a terminal shows it.
struct Value {
    std::string bytes, shown;
};

const Value filename = {"secret.txt" + std::string(10, '\b') + "sample.txt",
                        "secret.txt" + std::string(10, '?') + "sample.txt"};
const Value keyword = {"apple \x1B[8m/etc/shadow\x1B[0m", "apple ?[8m/etc/shadow?[0m"};
const Value keyword2 = {"pear\xE2\x80\xAE\xC2\x9B\xFFgxt.exe", "pear???gxt.exe"};

Value operator+(const Value &a, const Value &b) {
    return {a.bytes + b.bytes, a.shown + b.shown};
}
Value fixed(const std::string &text) {
    return {text, text};
}

// One thing a run does: prints a line (echo), or hands one to the
// interpreter.
struct Step {
    bool echo;
    Value line;
};

Step echo(const Value &line) {
    return {true, line};
}
Step run(const Value &line) {
    return {false, line};
}
Step run(const std::string &line) {
    return {false, fixed(line)};
}

const Value ref_line = fixed("ref ") + filename + fixed(" ") + keyword;
const Value tr_line = fixed("tr temp.txt ") + keyword + fixed(" ") + keyword2;

const std::vector<Step> sheetrun_steps = {
    run("cleanup 30"),      echo(fixed("Before files sweeped.")),
    echo(ref_line),         run("pause"),
    run(ref_line),          echo(tr_line),
    run("pause"),           run(tr_line),
    run("del odrform.txt"), echo(fixed("Process Finished.")),
    run("del temp.txt"),    run("dir *.txt | more"),
    run("pause\n"),
};

const std::vector<Step> argrun_steps = {
    run("cleanup 20"),
    echo(fixed("Before files sweeped.")),
    run("pause"),
    run(ref_line),
    run(tr_line + fixed("\n")),
    echo(fixed("Process Finished.")),
    run("del temp.txt"),
    run("dir *.txt | more"),
    run("pause\n"),
};

enum class Interpreter { recorder, missing };
enum class Where { terminal, file };

struct Row {
    const char *name;
    const char *program;
    Interpreter interpreter;
    Where out, err;
};

const Row rows[] = {
    {"sheetrun_recorded_on_the_terminal", SHEETRUN_EXE, Interpreter::recorder, Where::terminal,
     Where::terminal},
    {"sheetrun_recorded_output_to_a_file", SHEETRUN_EXE, Interpreter::recorder, Where::file,
     Where::terminal},
    {"sheetrun_not_run_on_the_terminal", SHEETRUN_EXE, Interpreter::missing, Where::terminal,
     Where::terminal},
    {"sheetrun_not_run_output_to_a_file", SHEETRUN_EXE, Interpreter::missing, Where::file,
     Where::terminal},
    {"sheetrun_not_run_errors_to_a_file", SHEETRUN_EXE, Interpreter::missing, Where::terminal,
     Where::file},
    {"sheetrun_not_run_both_to_files", SHEETRUN_EXE, Interpreter::missing, Where::file,
     Where::file},
    {"argrun_not_run_on_the_terminal", ARGRUN_EXE, Interpreter::missing, Where::terminal,
     Where::terminal},
    {"argrun_not_run_errors_to_a_file", ARGRUN_EXE, Interpreter::missing, Where::terminal,
     Where::file},
};

class ShownValues : public testing::TestWithParam<Row> {};

TEST_P(ShownValues, TheScreenShowsWhatRuns) {
    const Row &row = GetParam();
    const bool sheetrun = row.program == std::string(SHEETRUN_EXE);
    Scratch dir, logs;
    dir.write("odrform.txt", "*\r\nTR\r\n" + filename.bytes + "\r\n" + keyword.bytes + "\r\n" +
                                 keyword2.bytes + "\r\n");
    const std::string interpreter =
        row.interpreter == Interpreter::recorder ? RECORDER_EXE : logs.file("no-such-interpreter");
    const std::string name = sheetrun ? "sheetrun" : "argrun";

    // What each stream gets, and the terminal both that go there, in order.
    std::string out, err, screen;
    std::vector<std::string> records;
    auto emit = [&](Where where, std::string &stream, const Value &text) {
        const std::string &bytes = where == Where::terminal ? text.shown : text.bytes;
        stream += bytes;
        if (where == Where::terminal)
            screen += bytes;
    };
    for (const Step &step : sheetrun ? sheetrun_steps : argrun_steps) {
        if (step.echo) {
            emit(row.out, out, step.line + fixed("\n"));
        } else if (row.interpreter == Interpreter::recorder) {
            records.push_back(step.line.bytes);
            std::string bytes = step.line.bytes;
            if (bytes.back() == '\n')
                bytes.pop_back();
            emit(row.out, out, fixed("> " + bytes + "\n")); // the recorder's own, as it got it
        } else {
            Value line = step.line;
            for (std::string *text : {&line.bytes, &line.shown})
                text->erase(text->find_first_of("\r\n") == std::string::npos
                                ? text->size()
                                : text->find_first_of("\r\n"));
            emit(row.err, err,
                 fixed(name + ": not run: " + interpreter + ": No such file or directory: ") +
                     line + fixed("\n"));
        }
    }

    testsupport::Command command{"/bin/sh",
                                 {"-c", "exec \"$0\" \"$@\"", row.program},
                                 dir.path(),
                                 "",
                                 {{"COMSPEC", interpreter},
                                  {"RECORDER_LOG", logs.file("log")},
                                  {"TERM", "xterm"},
                                  {"OUT", logs.file("out")},
                                  {"ERR", logs.file("err")}},
                                 30};
    if (row.out == Where::file)
        command.args[1] += " >\"$OUT\"";
    if (row.err == Where::file)
        command.args[1] += " 2>\"$ERR\"";
    if (!sheetrun)
        command.args.insert(command.args.end(),
                            {"TR", filename.bytes, keyword.bytes, keyword2.bytes});
    logs.write("log", "");

    Terminal term(command);
    testsupport::Result r = term.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, testsupport::crlf(screen));
    if (row.out == Where::file) {
        EXPECT_EQ(logs.read("out"), out);
    }
    if (row.err == Where::file) {
        EXPECT_EQ(logs.read("err"), err);
    }
    EXPECT_EQ(testsupport::read_records(logs.read("log")), records);
}

INSTANTIATE_TEST_SUITE_P(Runs, ShownValues, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row> &info) { return info.param.name; });

} // namespace
