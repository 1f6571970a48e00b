// Job control at a real terminal: the runners under an interactive bash, dash
// and zsh, with util-linux's and BusyBox's more, stopped at a pause or at the
// pager's prompt and then ended, continued or stopped in ways other than
// Ctrl-Z, and what the shell has of the terminal meanwhile.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Process;
using testsupport::Scratch;
using testsupport::Shell;
using testsupport::ShellName;

namespace {

const std::string pause_prompt = "Press any key to continue . . .";
const std::string more_prompt = "--More--";
const ShellName shells[] = {ShellName::bash, ShellName::dash, ShellName::zsh};

struct Pager {
    const char *name;
    const char *program; // started as `more`
};
const Pager util_linux = {"util_linux", "/bin/more"};
const Pager pagers[] = {util_linux, {"busybox", "/bin/busybox"}};

void PrintTo(const Pager &pager, std::ostream *os) {
    *os << pager.name;
}

enum class Runner { argrun, sheetrun };

std::string lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One order for either runner in a scratch folder, with `files` text files
// more for the closing listing, and the pager as `more` in a folder of its own.
// A tool put in `tools` is found before the stand-in of that name.
struct Order {
    Order(const Pager &pager, int files) {
        fs::create_symlink(pager.program, bin.file("more"));
        dir.write("data.dat", "apple pie\n");
        dir.write("odrform.txt", "*\r\n*\r\n*\r\nEZ\r\ndata.dat\r\napple\r\n");
        for (int i = 1; i <= files; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.txt", i);
            dir.write(name, "");
        }
    }
    std::string path() const {
        return tools.path() + ":" + TOOLS_DIR + ":" + bin.path() + ":/usr/bin:/bin";
    }
    static std::string command(Runner runner) {
        return runner == Runner::argrun
                   ? testsupport::shell_quoted(ARGRUN_EXE) + " EZ data.dat apple"
                   : testsupport::shell_quoted(SHEETRUN_EXE);
    }
    // argrun pauses once before its tools, sheetrun before each.
    static int pauses_before_listing(Runner runner) { return runner == Runner::argrun ? 1 : 2; }

    Scratch dir, bin, tools;
};

// Skips a case whose shell or pager this machine lacks.
bool installed(const std::string &program) {
    return access(program.c_str(), X_OK) == 0;
}

// What is left of the run: an ended process is gone, whoever reaps it.
std::vector<Process> alive(const Shell &shell) {
    std::vector<Process> run = shell.others();
    run.erase(
        std::remove_if(run.begin(), run.end(), [](const Process &p) { return p.state == 'Z'; }),
        run.end());
    return run;
}

testing::AssertionResult nothing_left(Shell &shell) {
    if (shell.wait_until([&] { return alive(shell).empty(); }))
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure() << "left:";
    for (const Process &p : alive(shell))
        failure << " " << p.name << " " << p.pid << " (" << p.state << ")";
    return failure << "\n" << shell.shown();
}

// The living process named `name` among `processes`, or -1.
int find(const std::vector<Process> &processes, const std::string &name, int parent = -1) {
    for (const Process &p : processes)
        if (p.name == name && p.state != 'Z' && (parent == -1 || p.parent == parent))
            return p.pid;
    return -1;
}

// The run's own processes: the runner the shell started, and its pager.
int runner_of(const Shell &shell) {
    for (const Process &p : shell.others())
        if (p.parent == shell.pid() && p.state != 'Z')
            return p.pid;
    return -1;
}
int pager_of(const Shell &shell) {
    return find(shell.others(), "more", runner_of(shell));
}

// How often the process has left the processor: more once it has run again.
long long runs_of(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    long long runs = 0;
    std::string line;
    while (std::getline(status, line))
        if (line.find("ctxt_switches:") != std::string::npos)
            runs += std::stoll(line.substr(line.find(':') + 1));
    return runs;
}

// Asleep, without a child: at a pause, not at a command it started.
bool waits_alone(int pid) {
    return testsupport::descendants(pid).empty() && testsupport::state_of(pid) == 'S';
}

// The terminal's mode as the shell hands it to its commands: cat's, as it
// waits for a line.
termios command_mode(Shell &shell) {
    shell.line("cat");
    auto cat = [&] { return find(shell.others(), "cat"); };
    bool waits = shell.wait_until([&] { return testsupport::reads_a_terminal(cat()); });
    termios mode = shell.mode();
    shell.type("\x04");
    EXPECT_TRUE(waits && shell.wait_until([&] { return cat() == -1; })) << "cat at the shell:\n"
                                                                        << shell.shown();
    return mode;
}

// The run started at the shell, at its first pause, or on to the pager's
// prompt past the pauses before the listing.
testing::AssertionResult started(Shell &shell, Runner runner, bool to_more) {
    shell.line(Order::command(runner));
    for (int pause = 1; pause <= (to_more ? Order::pauses_before_listing(runner) : 1); ++pause) {
        if (!shell.wait_for(pause_prompt))
            return testing::AssertionFailure() << "no pause " << pause << ":\n" << shell.shown();
        if (to_more)
            shell.type(" ");
    }
    if (to_more && !shell.wait_for(more_prompt))
        return testing::AssertionFailure() << "no pager:\n" << shell.shown();
    return testing::AssertionSuccess();
}

// After `fg` at the pager's prompt: the pager waits for a key in its own mode.
testing::AssertionResult pager_waits_again(Shell &shell) {
    if (!shell.wait_until([&] {
            return testsupport::reads_a_terminal(pager_of(shell)) &&
                   (shell.mode().c_lflag & ICANON) == 0;
        }))
        return testing::AssertionFailure() << "the pager waits for no key:\n" << shell.shown();
    return testing::AssertionSuccess();
}

// A key a page (util-linux's more drops what was typed ahead) to the end of
// the listing, a key at the last pause, and the run is over.
testing::AssertionResult paged_to_the_end(Shell &shell) {
    const std::string &shown = shell.shown();
    std::string::size_type from = shown.size();
    const std::string end = "bytes free\r\n";
    while (shown.find(end, from) == std::string::npos) {
        std::string::size_type page = shown.size();
        shell.type(" ");
        if (!shell.wait_until([&] {
                return shown.find(more_prompt, page) != std::string::npos ||
                       shown.find(end, page) != std::string::npos;
            }))
            return testing::AssertionFailure() << "no page after a key:\n" << shown.substr(page);
    }
    if (!shell.wait_for(pause_prompt))
        return testing::AssertionFailure() << "no last pause:\n" << shown.substr(from);
    shell.type(" ");
    return nothing_left(shell);
}

// --- a stopped run that is told to end ----------------------------------

// The exit code the kernel keeps for a process that has ended and is not yet
// reaped, or -1.
int exit_code_of_zombie(int pid) {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> field{"pid", "name"};
    for (std::string f; fields >> f;)
        field.push_back(f);
    return field.size() >= 52 && field[2] == "Z" ? std::stoi(field[51]) : -1;
}

// The run ended by `sig`: the runner's exit code while it waits to be reaped
// (bash now and then leaves a job killed while stopped unreaped for long),
// else the shell's word ("Terminated", zsh's "hangup") from `from` on, which
// it says once it has reaped the job: zsh at once, bash and dash as they run
// a command.
testing::AssertionResult ended_by(Shell &shell, int runner, std::string::size_type from, int sig) {
    int code = exit_code_of_zombie(runner);
    if (code != -1) {
        if (WIFSIGNALED(code) && WTERMSIG(code) == sig)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "wait status " << code;
    }
    const std::string word = lower(strsignal(sig));
    for (int command = 1; command <= 20; ++command) {
        if (lower(shell.shown().substr(from)).find(word) != std::string::npos)
            return testing::AssertionSuccess();
        const std::string n = std::to_string(command);
        shell.line("jobs; echo done-$((" + n + "))");
        if (!shell.wait_for("done-" + n + "\r\n"))
            break;
    }
    return testing::AssertionFailure() << "not ended by " << word << ":\n"
                                       << shell.shown().substr(from);
}

struct Kill {
    ShellName shell;
    Pager pager;
    Runner runner;
    bool at_more; // at the pager's prompt, else at the first pause
    int sig;
};

void PrintTo(const Kill &k, std::ostream *os) {
    *os << testsupport::name_of(k.shell) << (k.at_more ? " at more " : " at a pause ")
        << strsignal(k.sig);
}

std::vector<Kill> kills() {
    std::vector<Kill> cases;
    for (ShellName shell : shells)
        for (Runner runner : {Runner::argrun, Runner::sheetrun})
            for (int sig : {SIGTERM, SIGHUP}) {
                cases.push_back({shell, util_linux, runner, false, sig});
                for (const Pager &pager : pagers)
                    cases.push_back({shell, pager, runner, true, sig});
            }
    return cases;
}

std::string case_name(const testing::TestParamInfo<Kill> &info) {
    const Kill &k = info.param;
    return std::string(testsupport::name_of(k.shell)) + "_" +
           (k.runner == Runner::argrun ? "argrun" : "sheetrun") + "_" +
           (k.at_more ? std::string("more_") + k.pager.name : std::string("pause")) + "_" +
           (k.sig == SIGTERM ? "TERM" : "HUP");
}

class StoppedRun : public testing::TestWithParam<Kill> {
  protected:
    void SetUp() override {
        if (!installed(testsupport::program_of(GetParam().shell)) ||
            !installed(GetParam().pager.program))
            FAIL() << "a shell or pager is missing: .ci/install-deps installs them";
    }
};

// `kill %1` or `kill -HUP %1` at the shell: the run ends as it goes on, by
// that signal, the pager with it; nothing of it writes on the shell's screen
// and the terminal keeps the shell's mode for its commands. dash's kill sends
// no SIGCONT: a stopped job there, cat as much as any, acts on the signal once
// it is continued.
TEST_P(StoppedRun, EndsWhenTold) {
    const Kill &c = GetParam();
    Order order(c.pager, c.at_more ? 60 : 0);
    Shell shell(order.dir.path(), order.path(), c.shell);
    ASSERT_TRUE(shell.wait_for(Shell::prompt)) << shell.shown();
    const termios before = command_mode(shell);
    ASSERT_TRUE(started(shell, c.runner, c.at_more));
    ASSERT_TRUE(shell.ctrl_z_at_a_key());

    const int runner = runner_of(shell);
    const std::string::size_type from = shell.shown().size();
    std::string told = std::string("kill ") + (c.sig == SIGHUP ? "-HUP " : "") + "%1";
    if (c.shell == ShellName::dash)
        told += "; kill -CONT %1";
    shell.line(told);
    ASSERT_TRUE(nothing_left(shell));
    EXPECT_TRUE(ended_by(shell, runner, from, c.sig));
    const std::string after = shell.shown().substr(from);
    EXPECT_EQ(after.find(pause_prompt), std::string::npos) << "the run went on:\n" << after;
    EXPECT_EQ(after.find(more_prompt), std::string::npos) << "the pager went on:\n" << after;
    EXPECT_TRUE(testsupport::same_mode(command_mode(shell), before));
}

INSTANTIATE_TEST_SUITE_P(Shells, StoppedRun, testing::ValuesIn(kills()), case_name);

// A ref that waits until the test lets it go, so that the shell can change
// around the run while ref runs: the run sent to the background and its shell
// left, or a shell that takes its terminal back.
struct Gate {
    explicit Gate(const Order &order) {
        EXPECT_EQ(mkfifo(file().c_str(), 0600), 0);
        order.tools.write(
            "ref", "#!/bin/sh\nread go <" + testsupport::shell_quoted(file()) + "\nexec " +
                       testsupport::shell_quoted(std::string(TOOLS_DIR) + "/ref") + " \"$@\"\n");
        fs::permissions(order.tools.file("ref"), fs::perms::owner_all);
    }
    std::string file() const { return dir.file("gate"); }
    // Once ref waits at the gate, or has gone (a shell that hung its jobs
    // up as it left): a ref continued a moment ago may not be there yet.
    testing::AssertionResult open(Shell &shell, const std::function<int()> &ref) const {
        bool opened = false;
        if (!shell.wait_until([&] {
                int gate = ::open(file().c_str(), O_WRONLY | O_NONBLOCK);
                if (gate != -1) {
                    opened = write(gate, "go\n", 3) == 3;
                    close(gate);
                    return true;
                }
                return ref() == -1;
            }))
            return testing::AssertionFailure() << "ref never came to the gate:\n" << shell.shown();
        return opened || ref() == -1 ? testing::AssertionSuccess()
                                     : testing::AssertionFailure() << "the gate took no word";
    }
    Scratch dir;
};

// --- stops and continues the user did not type -------------------------

class AtAShell : public testing::TestWithParam<ShellName> {
  protected:
    void SetUp() override {
        if (!installed(testsupport::program_of(GetParam())))
            FAIL() << testsupport::program_of(GetParam())
                   << " is needed: .ci/install-deps installs it";
    }
};

std::string shell_name(const testing::TestParamInfo<ShellName> &info) {
    return testsupport::name_of(info.param);
}

// SIGSTOP from elsewhere at a pause, then `fg`: the prompt again, and one
// key, unechoed and without Enter, goes on.
TEST_P(AtAShell, StoppedFromElsewhereAtAPause) {
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path(), GetParam());
    ASSERT_TRUE(started(shell, Runner::argrun, false));
    const int runner = runner_of(shell);
    ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(runner); }));
    kill(runner, SIGSTOP);
    ASSERT_TRUE(shell.wait_for(shell.stopped()) && shell.wait_for(Shell::prompt)) << shell.shown();

    shell.line("fg");
    ASSERT_TRUE(shell.wait_for(pause_prompt)) << "no prompt after fg:\n" << shell.shown();
    const std::string::size_type prompt_at = shell.shown().rfind(pause_prompt);
    ASSERT_TRUE(shell.wait_until([&] { return (shell.mode().c_lflag & (ICANON | ECHO)) == 0; }))
        << "a key needs Enter, or is echoed";
    shell.type("x");
    ASSERT_TRUE(shell.wait_for("ref: ")) << "one key did not end the pause:\n" << shell.shown();
    EXPECT_EQ(shell.shown().find(pause_prompt + "\r\nref: ", prompt_at), prompt_at)
        << shell.shown().substr(prompt_at);
    EXPECT_TRUE(shell.wait_for(pause_prompt)) << shell.shown(); // the last
    shell.type(" ");
    EXPECT_TRUE(nothing_left(shell));
}

// Ctrl-Z at a pause: while the run is stopped, the shell's commands have
// the terminal in the shell's mode, echo and lines. bash and zsh put their
// own back themselves; dash leaves it to the job. Continued in the background
// (`bg`), the run neither sets its key mode nor shows its prompt on the
// shell's screen, and stops again as it reads the terminal (SIGTTIN).
TEST_P(AtAShell, StoppedAtAPauseTheShellHasItsMode) {
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path(), GetParam());
    ASSERT_TRUE(shell.wait_for(Shell::prompt)) << shell.shown();
    const termios before = command_mode(shell);
    ASSERT_TRUE(started(shell, Runner::argrun, false));
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    const termios stopped = command_mode(shell);
    EXPECT_TRUE(testsupport::same_mode(stopped, before));
    EXPECT_EQ(stopped.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));

    const int runner = runner_of(shell);
    const long long runs = runs_of(runner);
    const std::string::size_type from = shell.shown().size();
    shell.line("bg");
    ASSERT_TRUE(shell.wait_until([&] {
        return runs_of(runner) > runs && testsupport::state_of(runner) == 'T';
    })) << "the run did not go on, or did not stop at its read:\n"
        << shell.shown().substr(from);
    EXPECT_TRUE(testsupport::same_mode(command_mode(shell), before));
    EXPECT_EQ(shell.shown().find(pause_prompt, from), std::string::npos)
        << "the prompt landed on the shell's screen:\n"
        << shell.shown().substr(from);

    shell.line("fg");
    ASSERT_TRUE(shell.wait_for(pause_prompt)) << shell.shown();
    shell.type("x");
    EXPECT_TRUE(shell.wait_for("ref: ")) << shell.shown();
    EXPECT_TRUE(shell.wait_for(pause_prompt)) << shell.shown();
    shell.type(" ");
    EXPECT_TRUE(nothing_left(shell));
}

// A run stopped in a shell started at the shell, which is then left: told to
// end as its shell goes (by that shell, or by the kernel's SIGHUP for a group
// no shell looks after), it ends without a word on the outer shell's screen.
TEST_P(AtAShell, StoppedInAShellThatIsLeft) {
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path(), GetParam());
    shell.line(testsupport::command_of(GetParam()));
    ASSERT_TRUE(started(shell, Runner::argrun, false));
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    shell.line("exit");
    ASSERT_TRUE(shell.wait_for(" jobs.")) << "no word of the stopped job:\n" << shell.shown();
    const std::string::size_type from = shell.shown().size();
    shell.line("exit");
    ASSERT_TRUE(nothing_left(shell));
    shell.line("echo at-$((6 * 7))");
    ASSERT_TRUE(shell.wait_for("at-42\r\n")) << shell.shown();
    EXPECT_EQ(shell.shown().find(pause_prompt, from), std::string::npos)
        << "the run wrote on the outer shell:\n"
        << shell.shown().substr(from);
}

// A terminal left non-blocking by the program before: each pause still
// waits for its key.
TEST_P(AtAShell, APauseWaitsOnATerminalLeftNonBlocking) {
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path(), GetParam());
    shell.line(testsupport::shell_quoted(NONBLOCKING_EXE) + "; " + Order::command(Runner::argrun));
    for (const char *pause : {"first", "last"}) {
        ASSERT_TRUE(shell.wait_for(pause_prompt)) << pause << ":\n" << shell.shown();
        const std::string::size_type prompt_at = shell.shown().rfind(pause_prompt);
        const int runner = find(shell.others(), "argrun");
        ASSERT_TRUE(shell.wait_until([&] { return waits_alone(runner); }))
            << "the " << pause << " pause did not wait:\n"
            << shell.shown();
        EXPECT_EQ(shell.shown().substr(prompt_at), pause_prompt) << pause;
        shell.type("x");
    }
    EXPECT_TRUE(nothing_left(shell));
    const std::string &shown = shell.shown();
    EXPECT_NE(shown.find(pause_prompt + "\r\nref: "), std::string::npos) << shown;
}

// Ctrl-Z and `fg` while a tool runs after a pause: the pause is over, and
// nothing of it comes back, neither its prompt nor its key mode. The tool
// reads its line echoed, in the mode the shell gives its commands.
TEST_P(AtAShell, StoppedInAToolAfterAPause) {
    Order order(util_linux, 0);
    order.tools.write("ref", "#!/bin/sh\nread -r line\necho \"ref read $line\"\n");
    fs::permissions(order.tools.file("ref"), fs::perms::owner_all);
    Shell shell(order.dir.path(), order.path(), GetParam());
    ASSERT_TRUE(started(shell, Runner::argrun, false));
    shell.type("x");
    auto tool_reads = [&] {
        return testsupport::reads_a_terminal(find(testsupport::descendants(shell.pid()), "ref"));
    };
    ASSERT_TRUE(shell.wait_until(tool_reads)) << "the tool waits for no line:\n" << shell.shown();
    ASSERT_TRUE(shell.ctrl_z_at_a_key());

    const std::string::size_type from = shell.shown().size();
    shell.line("fg");
    ASSERT_TRUE(shell.wait_until([&] {
        return tool_reads() && (shell.mode().c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
    })) << "the tool does not read a line in the shell's mode:\n"
        << shell.shown().substr(from);
    shell.type("hello\r");
    ASSERT_TRUE(shell.wait_for("ref read hello\r\n")) << shell.shown().substr(from);
    // The shell may name the job after the line was typed: the echo is
    // looked for anywhere before the tool's answer.
    EXPECT_LT(shell.shown().find("hello\r\n", from), shell.shown().find("ref read hello", from))
        << "the line was not echoed:\n"
        << shell.shown().substr(from);
    EXPECT_TRUE(shell.wait_for(pause_prompt)) << shell.shown(); // the last
    EXPECT_EQ(shell.shown().find(pause_prompt, from), shell.shown().rfind(pause_prompt))
        << "the pause before the tool came back:\n"
        << shell.shown().substr(from);
    shell.type(" ");
    EXPECT_TRUE(nothing_left(shell));
}

// SIGCONT twice to a run waiting at a pause, which nothing had stopped:
// nothing more on the screen, the key mode as it was, and one key goes on.
TEST_P(AtAShell, AStrayContinueAtAPauseShowsNothing) {
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path(), GetParam());
    ASSERT_TRUE(started(shell, Runner::argrun, false));
    const std::string::size_type prompt_at = shell.shown().rfind(pause_prompt);
    const int runner = runner_of(shell);
    for (int time = 1; time <= 2; ++time) {
        ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(runner); }));
        const long long runs = runs_of(runner);
        kill(runner, SIGCONT);
        // It has taken the SIGCONT, and waits for its key again.
        ASSERT_TRUE(shell.wait_until([&] {
            return runs_of(runner) > runs && testsupport::reads_a_terminal(runner);
        })) << shell.shown();
    }
    EXPECT_EQ(shell.shown().substr(prompt_at), pause_prompt);
    EXPECT_EQ(shell.mode().c_lflag & (ICANON | ECHO), 0u);
    shell.type("x");
    ASSERT_TRUE(shell.wait_for("ref: ")) << shell.shown();
    EXPECT_EQ(shell.shown().find(pause_prompt + "\r\nref: ", prompt_at), prompt_at)
        << shell.shown().substr(prompt_at);
    EXPECT_TRUE(shell.wait_for(pause_prompt)) << shell.shown(); // the last
    shell.type(" ");
    EXPECT_TRUE(nothing_left(shell));
}

// SIGCONT to a run at a pause whose terminal another program has put back in
// lines and echo meanwhile, as `stty sane` would: the run lost its terminal,
// and the prompt and the key mode come again.
TEST_P(AtAShell, AContinueAfterAnotherChangedTheModeShowsThePromptAgain) {
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path(), GetParam());
    ASSERT_TRUE(started(shell, Runner::argrun, false));
    const std::string::size_type prompt_at = shell.shown().rfind(pause_prompt);
    const int runner = runner_of(shell);
    ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(runner); }));
    {
        const int terminal = open(("/proc/" + std::to_string(runner) + "/fd/0").c_str(), O_RDWR);
        ASSERT_NE(terminal, -1);
        termios lines = shell.mode();
        lines.c_lflag |= ICANON | ECHO;
        EXPECT_EQ(tcsetattr(terminal, TCSANOW, &lines), 0);
        close(terminal);
    }
    kill(runner, SIGCONT);
    ASSERT_TRUE(shell.wait_for(pause_prompt)) << shell.shown().substr(prompt_at);
    EXPECT_EQ(shell.shown().substr(prompt_at), pause_prompt + pause_prompt);
    ASSERT_TRUE(shell.wait_until([&] { return (shell.mode().c_lflag & (ICANON | ECHO)) == 0; }))
        << "the key mode did not come back";
    shell.type("x");
    ASSERT_TRUE(shell.wait_for("ref: ")) << shell.shown();
    EXPECT_TRUE(shell.wait_for(pause_prompt)) << shell.shown(); // the last
    shell.type(" ");
    EXPECT_TRUE(nothing_left(shell));
}

// A run started as `(sheetrun &)`: its group has no shell to bring it to the
// foreground from the start, and its standard input is /dev/null, whose end
// passes each pause. Once the shell has the terminal back, ref goes on (a run
// that is quicker still reaches its pager in the foreground: the next test).
// The pager could read no key from the terminal: the run ends as a hangup
// ends it, before the listing, and no pager is left.
TEST_P(AtAShell, OrphanedFromTheStartNoPagerIsLeft) {
    Order order(util_linux, 60);
    Gate gate(order);
    Shell shell(order.dir.path(), order.path(), GetParam());
    ASSERT_TRUE(shell.wait_for(Shell::prompt)) << shell.shown();
    const std::string::size_type from = shell.shown().size();
    shell.line("(" + Order::command(Runner::sheetrun) + " &)");
    auto ref = [&] { return find(shell.others(), "ref"); };
    ASSERT_TRUE(shell.wait_until([&] { return ref() != -1 && shell.foreground() == shell.pid(); }))
        << shell.shown();
    ASSERT_TRUE(gate.open(shell, ref));
    ASSERT_TRUE(shell.wait_for("Process Finished.")) << shell.shown();
    EXPECT_TRUE(nothing_left(shell));
    const std::string after = shell.shown().substr(from);
    EXPECT_EQ(after.find(more_prompt), std::string::npos) << after;
    EXPECT_EQ(after.find("Directory of"), std::string::npos) << after;
    shell.line("echo at-$((6 * 7))");
    EXPECT_TRUE(shell.wait_for("at-42\r\n")) << shell.shown();
}

// `(sheetrun & read go <gate)`: the run reaches the pager while its subshell
// still has the terminal's foreground, and the pager waits for a key there.
// Then the subshell ends, and the shell takes the terminal back from a group
// it never knew, which nothing tells the run. The run ends as a hangup ends
// it, the pager with it, and the shell reads its next line whole. The pager,
// killed, leaves its mode behind, and the run puts the shell's back: dash's
// commands get it. bash's line editor has taken the pager's mode as the one
// to give its commands before the run could see the terminal go, and zsh
// sets its own.
TEST_P(AtAShell, LeftByItsSubshellAtThePagerItEnds) {
    Order order(util_linux, 60);
    const std::string gate = order.dir.file("gate");
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    Shell shell(order.dir.path(), order.path(), GetParam());
    ASSERT_TRUE(shell.wait_for(Shell::prompt)) << shell.shown();
    const termios before = command_mode(shell);
    // Appended piece by piece: GCC 12 at -O3 on i686 takes the one
    // expression's insert at the front for an overlapping copy (-Wrestrict).
    std::string line = "(";
    line += Order::command(Runner::sheetrun);
    line += " & read go <";
    line += testsupport::shell_quoted(gate);
    line += ")";
    shell.line(line);
    ASSERT_TRUE(shell.wait_for(more_prompt)) << shell.shown();
    auto pager = [&] { return find(testsupport::descendants(shell.pid()), "more"); };
    ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(pager()); }))
        << shell.shown();
    // The run has looked at the terminal since, and seen the pager's mode.
    const int runner = find(testsupport::descendants(shell.pid()), "sheetrun");
    const long long runs = runs_of(runner);
    ASSERT_TRUE(shell.wait_until([&] { return runs_of(runner) > runs; })) << shell.shown();
    const std::string::size_type from = shell.shown().size();
    {
        const int opened = open(gate.c_str(), O_WRONLY);
        ASSERT_NE(opened, -1);
        EXPECT_EQ(write(opened, "go\n", 3), 3);
        close(opened);
    }
    EXPECT_TRUE(nothing_left(shell));
    shell.line("echo at-$((6 * 7))");
    EXPECT_TRUE(shell.wait_for("at-42\r\n")) << shell.shown().substr(from);
    if (GetParam() == ShellName::dash) {
        EXPECT_TRUE(testsupport::same_mode(command_mode(shell), before));
    }
}

// Ctrl-Z and `fg` while the runner, after a pause, waits to write into a
// pipe that its reader has not emptied: the pause has given the signals back
// their handling from before, so the stop and the `fg` do not break into the
// write, which goes on where it was. Nothing is lost, and no write error is
// said. The tools here print nothing, and the pipe is one page, full but for
// the sweep's line, the first prompt and its line end.
TEST_P(AtAShell, StoppedWritingIntoAFullPipeAfterAPause) {
    Order order(util_linux, 0);
    for (const char *tool : {"cleanup", "ref", "ez"}) {
        order.tools.write(tool, "#!/bin/sh\n");
        fs::permissions(order.tools.file(tool), fs::perms::owner_all);
    }
    ASSERT_EQ(mkfifo(order.dir.file("out").c_str(), 0600), 0);
    // The test's end holds the pipe, and reads it when it is time.
    const int pipe = open(order.dir.file("out").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_NE(pipe, -1);
    ASSERT_EQ(fcntl(pipe, F_SETPIPE_SZ, 4096), 4096);
    const std::string fill(4096 - 22 - pause_prompt.size() - 1, 'x');
    ASSERT_EQ(write(pipe, fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
    Shell shell(order.dir.path(), order.path(), GetParam());
    shell.line(Order::command(Runner::argrun) + " >out");
    ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(runner_of(shell)); }))
        << "no pause:\n"
        << shell.shown();
    const int runner = runner_of(shell);
    shell.type("x");
    // In its write of "Process Finished.", which does not fit.
    const std::string out = fs::canonical(order.dir.file("out")).string();
    ASSERT_TRUE(shell.wait_until([&] { return testsupport::waits_on(runner, true) == out; }))
        << shell.shown();
    shell.type("\x1a");
    ASSERT_TRUE(shell.wait_for(shell.stopped()) && shell.wait_for(Shell::prompt)) << shell.shown();
    ASSERT_TRUE(shell.wait_until([&] { return shell.run_stopped(); })) << shell.shown();

    const std::string::size_type from = shell.shown().size();
    shell.line("fg");
    std::string drained;
    ASSERT_TRUE(shell.wait_until([&] {
        char bytes[4096];
        ssize_t n;
        while ((n = read(pipe, bytes, sizeof bytes)) > 0)
            drained.append(bytes, static_cast<std::size_t>(n));
        return testsupport::reads_a_terminal(runner) && drained.size() > pause_prompt.size() &&
               drained.compare(drained.size() - pause_prompt.size(), std::string::npos,
                               pause_prompt) == 0;
    })) << "no last pause:\n"
        << shell.shown().substr(from);
    shell.type(" ");
    EXPECT_TRUE(nothing_left(shell));
    close(pipe);
    // Then the listing of the form, and the last prompt.
    const std::string written = "Before files sweeped.\n" + pause_prompt + "\nProcess Finished.\n";
    ASSERT_GE(drained.size(), fill.size());
    EXPECT_EQ(drained.substr(fill.size(), written.size()), written);
    EXPECT_EQ(shell.shown().find("write error", from), std::string::npos)
        << shell.shown().substr(from);
}

INSTANTIATE_TEST_SUITE_P(Shells, AtAShell, testing::ValuesIn(shells), shell_name);

// --- a shell that exits under a running job ------------------------------

struct Left {
    const char *name;
    ShellName shell;
    Runner runner;
    Pager pager;
};

void PrintTo(const Left &left, std::ostream *os) {
    *os << left.name;
}

// sheetrun meets a pause after ref, argrun the pager, for the pager could not
// read its keys either.
const Left lefts[] = {
    {"bash_sheetrun", ShellName::bash, Runner::sheetrun, util_linux},
    {"dash_sheetrun", ShellName::dash, Runner::sheetrun, util_linux},
    {"zsh_sheetrun", ShellName::zsh, Runner::sheetrun, util_linux},
    {"zsh_argrun_more_busybox", ShellName::zsh, Runner::argrun, {"busybox", "/bin/busybox"}},
    {"bash_argrun_more_util_linux", ShellName::bash, Runner::argrun, util_linux},
    {"bash_argrun_more_busybox", ShellName::bash, Runner::argrun, {"busybox", "/bin/busybox"}},
    {"dash_argrun_more_util_linux", ShellName::dash, Runner::argrun, util_linux},
    {"dash_argrun_more_busybox", ShellName::dash, Runner::argrun, {"busybox", "/bin/busybox"}},
};

class ShellLeft : public testing::TestWithParam<Left> {
  protected:
    void SetUp() override {
        if (!installed(testsupport::program_of(GetParam().shell)) ||
            !installed(GetParam().pager.program))
            FAIL() << "a shell or pager is missing: .ci/install-deps installs them";
    }
};

// In a shell started at the shell: a key at the first pause, Ctrl-Z while ref
// runs, `bg`, and the shell is left with the job running. Once ref is done,
// the run is in a group no shell looks after, whose reads of the terminal
// fail: it ends there as a hangup ends it, before it runs another tool or
// pages a listing, with no process left and the form kept.
TEST_P(ShellLeft, UnderARunningJobTheRunEnds) {
    const Left &c = GetParam();
    Order order(c.pager, 60);
    Gate gate(order);
    Shell shell(order.dir.path(), order.path(), c.shell);
    shell.line(testsupport::command_of(c.shell));
    ASSERT_TRUE(started(shell, c.runner, false));
    auto ref = [&] { return find(shell.others(), "ref"); };
    const int inner = find(shell.others(), testsupport::name_of(c.shell), shell.pid());
    ASSERT_GT(inner, 0) << shell.shown();
    shell.type("x");
    ASSERT_TRUE(shell.wait_until([&] { return ref() != -1; })) << shell.shown();
    shell.type("\x1a");
    ASSERT_TRUE(shell.wait_for(shell.stopped()) && shell.wait_for(Shell::prompt)) << shell.shown();
    shell.line("bg");
    ASSERT_TRUE(shell.wait_until([&] { return !shell.run_stopped(); })) << shell.shown();
    shell.line("exit");
    if (c.shell == ShellName::zsh) { // it asks for a second word, and hangs its jobs up
        ASSERT_TRUE(shell.wait_for("you have running jobs")) << shell.shown();
        shell.line("exit");
    }
    ASSERT_TRUE(shell.wait_until([&] {
        return find(shell.others(), testsupport::name_of(c.shell)) != inner;
    })) << "the inner shell stays:\n"
        << shell.shown();
    const std::string::size_type from = shell.shown().size();
    ASSERT_TRUE(gate.open(shell, ref));

    EXPECT_TRUE(nothing_left(shell));
    const std::string after = shell.shown().substr(from);
    EXPECT_EQ(after.find(pause_prompt), std::string::npos) << after;
    EXPECT_EQ(after.find(more_prompt), std::string::npos) << after;
    if (c.runner == Runner::sheetrun) {
        EXPECT_TRUE(order.dir.exists("odrform.txt"));
        EXPECT_EQ(after.find("ez: "), std::string::npos) << after;
    }
    shell.line("echo at-$((6 * 7))");
    EXPECT_TRUE(shell.wait_for("at-42\r\n")) << shell.shown();
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellLeft, testing::ValuesIn(lefts),
                         [](const testing::TestParamInfo<Left> &info) { return info.param.name; });

// --- a terminal that is not the run's controlling terminal ----------------

struct Uncontrolled {
    const char *name;
    ShellName shell;
    const char *key; // typed at the second pause
};

void PrintTo(const Uncontrolled &u, std::ostream *os) {
    *os << u.name;
}

const Uncontrolled uncontrolled[] = {
    {"bash_ctrl_c", ShellName::bash, "\x03"}, {"bash_ctrl_backslash", ShellName::bash, "\x1c"},
    {"dash_ctrl_c", ShellName::dash, "\x03"}, {"dash_ctrl_backslash", ShellName::dash, "\x1c"},
    {"zsh_ctrl_c", ShellName::zsh, "\x03"},   {"zsh_ctrl_backslash", ShellName::zsh, "\x1c"},
};

class Sessionless : public testing::TestWithParam<Uncontrolled> {
  protected:
    void SetUp() override {
        if (!installed(testsupport::program_of(GetParam().shell)))
            FAIL() << "a shell is missing: .ci/install-deps installs it";
    }
};

// `setsid -w sheetrun`: a session of its own with no controlling terminal,
// the terminal its standard streams. A pause takes one key, unechoed and
// without Enter, and Ctrl-C or Ctrl-\ typed there end the run, form kept;
// the shell has its terminal back as it was, and its next line whole.
TEST_P(Sessionless, APauseTakesItsKeysAndItsInterrupts) {
    const Uncontrolled &c = GetParam();
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path(), c.shell);
    ASSERT_TRUE(shell.wait_for(Shell::prompt)) << shell.shown();
    const termios before = command_mode(shell);
    shell.line("setsid -w " + Order::command(Runner::sheetrun) + "; echo ended-$?");
    auto runner = [&] { return find(testsupport::descendants(shell.pid()), "sheetrun"); };
    for (int pause = 1; pause <= 2; ++pause) {
        ASSERT_TRUE(shell.wait_for(pause_prompt)) << pause << ":\n" << shell.shown();
        ASSERT_TRUE(shell.wait_until([&] {
            return testsupport::reads_a_terminal(runner()) &&
                   (shell.mode().c_lflag & (ICANON | ECHO)) == 0;
        })) << "pause "
            << pause << " is not in its key mode:\n"
            << shell.shown();
        shell.type(pause == 1 ? "x" : c.key);
    }
    ASSERT_TRUE(shell.wait_for("ended-")) << shell.shown();
    ASSERT_TRUE(shell.wait_for(Shell::prompt)) << shell.shown();
    EXPECT_TRUE(nothing_left(shell));
    EXPECT_TRUE(order.dir.exists("odrform.txt"));
    const std::string &shown = shell.shown();
    EXPECT_NE(shown.find("ref: "), std::string::npos) << "one key did not end the first pause";
    EXPECT_EQ(shown.find("ez: "), std::string::npos) << "ez ran:\n" << shown;
    EXPECT_TRUE(testsupport::same_mode(command_mode(shell), before));
    shell.line("echo at-$((6 * 7))");
    EXPECT_TRUE(shell.wait_for("at-42\r\n")) << shell.shown();
}

INSTANTIATE_TEST_SUITE_P(Shells, Sessionless, testing::ValuesIn(uncontrolled),
                         [](const testing::TestParamInfo<Uncontrolled> &info) {
                             return info.param.name;
                         });

// In a process group that no shell looks after (script(1) starts one), the
// kernel drops Ctrl-Z: the pause shows nothing more, and one key goes on.
TEST(OrphanedGroup, CtrlZAtAPauseShowsNothing) {
    Order order(util_linux, 0);
    Shell shell(order.dir.path(), order.path());
    shell.line("script -q -c " + testsupport::shell_quoted(Order::command(Runner::argrun)) +
               " /dev/null");
    ASSERT_TRUE(shell.wait_for(pause_prompt)) << shell.shown();
    const std::string::size_type prompt_at = shell.shown().rfind(pause_prompt);
    const int runner = find(testsupport::descendants(shell.pid()), "argrun");
    for (int time = 1; time <= 2; ++time) {
        ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(runner); }));
        const long long runs = runs_of(runner);
        shell.type("\x1a");
        // It has taken the Ctrl-Z, and waits for its key again.
        ASSERT_TRUE(shell.wait_until([&] {
            return runs_of(runner) > runs && testsupport::reads_a_terminal(runner);
        })) << shell.shown();
    }
    shell.type("x");
    ASSERT_TRUE(shell.wait_for("ref: ")) << shell.shown();
    EXPECT_EQ(shell.shown().find(pause_prompt + "\r\nref: ", prompt_at), prompt_at)
        << shell.shown().substr(prompt_at);
    ASSERT_TRUE(shell.wait_for(pause_prompt)) << shell.shown();
    shell.type(" ");
    EXPECT_TRUE(nothing_left(shell));
}

// Where the run cannot stop, a pager that stops by itself (SIGSTOP from
// elsewhere here) is continued at once and pages on: the run never waits for
// it for ever. In a process group that no shell looks after (script(1)
// starts one), the kernel drops the run's own stop; under `trap '' TSTP` the
// run does not stop at all.
struct Unstoppable {
    const char *name;
    std::string (*started_by)(const std::string &command); // at the shell
};

const Unstoppable unstoppable[] = {
    {"orphaned_group",
     [](const std::string &command) {
         return "script -q -c " + testsupport::shell_quoted(command) + " /dev/null";
     }},
    {"ctrl_z_ignored",
     [](const std::string &command) { return "(trap '' TSTP; " + command + ")"; }},
};

void PrintTo(const Unstoppable &u, std::ostream *os) {
    *os << u.name;
}

class UnstoppableRun : public testing::TestWithParam<Unstoppable> {};

TEST_P(UnstoppableRun, APagerThatStopsByItselfIsContinued) {
    Order order(util_linux, 60);
    Shell shell(order.dir.path(), order.path());
    shell.line(GetParam().started_by(Order::command(Runner::argrun)));
    ASSERT_TRUE(shell.wait_for(pause_prompt)) << shell.shown();
    shell.type(" ");
    ASSERT_TRUE(shell.wait_for(more_prompt)) << shell.shown();
    const int runner = find(testsupport::descendants(shell.pid()), "argrun");
    auto pager = [&] { return find(testsupport::descendants(runner), "more"); };
    ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(pager()); }));
    const int stopped = pager();
    const long long runs = runs_of(runner);
    kill(stopped, SIGSTOP);
    // The runner has seen the stop, and the pager waits for its key again.
    ASSERT_TRUE(shell.wait_until([&] {
        return runs_of(runner) > runs && testsupport::state_of(stopped) != 'T' &&
               testsupport::reads_a_terminal(stopped);
    })) << "the pager was left stopped ("
        << testsupport::state_of(stopped) << ")";
    EXPECT_TRUE(paged_to_the_end(shell));
}

INSTANTIATE_TEST_SUITE_P(CtrlZ, UnstoppableRun, testing::ValuesIn(unstoppable),
                         [](const auto &info) { return std::string(info.param.name); });

// --- at the pager's prompt ---------------------------------------------

using PagerAtAShell = std::tuple<ShellName, Pager>;

class PagerStop : public testing::TestWithParam<PagerAtAShell> {
  protected:
    void SetUp() override {
        if (!installed(testsupport::program_of(std::get<0>(GetParam()))) ||
            !installed(std::get<1>(GetParam()).program))
            FAIL() << "a shell or pager is missing: .ci/install-deps installs them";
    }
};

std::string shell_and_pager(const testing::TestParamInfo<PagerAtAShell> &info) {
    return std::string(testsupport::name_of(std::get<0>(info.param))) + "_" +
           std::get<1>(info.param).name;
}

// Ctrl-Z, then SIGCONT to the runner alone: the pager goes on too; in the
// background it stops at its read of the terminal, and the run with it. `fg`
// pages on.
TEST_P(PagerStop, TheRunnerAloneContinued) {
    Order order(std::get<1>(GetParam()), 60);
    Shell shell(order.dir.path(), order.path(), std::get<0>(GetParam()));
    ASSERT_TRUE(started(shell, Runner::argrun, true));
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    const int runner = runner_of(shell), pager = pager_of(shell);
    ASSERT_GT(pager, 0) << shell.shown();
    const long long runs = runs_of(pager);
    kill(runner, SIGCONT);
    ASSERT_TRUE(shell.wait_until([&] { return runs_of(pager) > runs && shell.run_stopped(); }))
        << "the pager was not continued, or the run not stopped again";

    shell.line("fg");
    ASSERT_TRUE(pager_waits_again(shell));
    EXPECT_TRUE(paged_to_the_end(shell));
}

// SIGSTOP to the pager alone stops the whole run, and the shell has the
// terminal; `fg` pages on.
TEST_P(PagerStop, ThePagerAloneStopped) {
    Order order(std::get<1>(GetParam()), 60);
    Shell shell(order.dir.path(), order.path(), std::get<0>(GetParam()));
    ASSERT_TRUE(started(shell, Runner::argrun, true));
    ASSERT_TRUE(shell.wait_until([&] { return testsupport::reads_a_terminal(pager_of(shell)); }));
    kill(pager_of(shell), SIGSTOP);
    ASSERT_TRUE(shell.wait_for(shell.stopped()) && shell.wait_for(Shell::prompt))
        << "the run did not stop:\n"
        << shell.shown();
    ASSERT_TRUE(shell.wait_until([&] { return shell.run_stopped(); })) << shell.shown();

    shell.line("fg");
    ASSERT_TRUE(pager_waits_again(shell));
    EXPECT_TRUE(paged_to_the_end(shell));
}

// Ctrl-Z at the pager's prompt in a shell started at the shell with hangups
// ignored (`trap '' HUP`, as nohup leaves them), which is then left: the
// kernel continues the stopped run, in a group no shell looks after any
// longer, where each read of the terminal fails. The pager is ended and the
// run with it, as a hangup would end them: no pager is left spinning, and
// the outer shell reads its next line whole.
TEST_P(PagerStop, IgnoringHangupsInAShellThatIsLeft) {
    const ShellName which = std::get<0>(GetParam());
    Order order(std::get<1>(GetParam()), 60);
    Shell shell(order.dir.path(), order.path(), which);
    shell.line(testsupport::command_of(which));
    shell.line("trap '' HUP");
    ASSERT_TRUE(started(shell, Runner::argrun, true));
    const int inner = find(shell.others(), testsupport::name_of(which), shell.pid());
    ASSERT_GT(inner, 0) << shell.shown();
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    // Each says there are stopped jobs, and leaves at the second word.
    shell.line("exit");
    ASSERT_TRUE(shell.wait_for(which == ShellName::zsh ? "suspended jobs" : "stopped jobs"))
        << shell.shown();
    shell.line("exit");
    ASSERT_TRUE(shell.wait_until([&] {
        return find(shell.others(), testsupport::name_of(which), shell.pid()) != inner;
    })) << "the inner shell stays:\n"
        << shell.shown();
    EXPECT_TRUE(nothing_left(shell));
    shell.line("echo at-$((6 * 7))");
    EXPECT_TRUE(shell.wait_for("at-42\r\n")) << shell.shown();
}

INSTANTIATE_TEST_SUITE_P(Shells, PagerStop,
                         testing::Combine(testing::ValuesIn(shells), testing::ValuesIn(pagers)),
                         shell_and_pager);

} // namespace
