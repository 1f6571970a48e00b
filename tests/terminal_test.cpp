// The interpreter's interactive side in a real terminal: a pseudo-terminal of
// the test's own, with the runline fixture as the session leader on its slave
// side and the test typing on the master side.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::same_mode;
using testsupport::Scratch;
using testsupport::Terminal;

namespace {

const std::string prompt = "Press any key to continue . . .";

// runline with `lines`, in `cwd`, with `path` as its PATH and the built-in
// interpreter, for a terminal of the test's own.
testsupport::Command runline(const std::vector<std::string> &lines, const std::string &cwd,
                             const std::string &path) {
    return {RUNLINE_EXE, lines, cwd, "", {{"PATH", path}, {"COMSPEC", std::nullopt}}, 30};
}

class TerminalTest : public ::testing::Test {
  protected:
    TerminalTest() {
        fs::create_symlink(SHOWARGS_EXE, bin.file("showargs"));
        fs::create_symlink(FAKEMORE_EXE, bin.file("more"));
    }
    Scratch dir, bin;
};

TEST_F(TerminalTest, PauseTakesOneKeyWithoutEnterOrEcho) {
    Terminal terminal(
        runline({"pause", "pause", "pause", "showargs after"}, dir.path(), bin.path()));

    EXPECT_TRUE(terminal.wait_for(prompt));
    EXPECT_EQ(terminal.shown_since(), prompt);
    termios waiting = terminal.mode();
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u) << "a key needs Enter, or is echoed";
    EXPECT_NE(waiting.c_lflag & ISIG, 0u) << "Ctrl-C would not interrupt";
    terminal.type("x");

    // Escape alone is a whole key: it ends the second pause at once, with
    // nothing typed after it to wait for.
    EXPECT_TRUE(terminal.wait_for(prompt));
    EXPECT_EQ(terminal.shown_since(), "\r\n" + prompt);
    terminal.type("\x1b");

    // An arrow key's three bytes are one key, which ends the third pause alone.
    EXPECT_TRUE(terminal.wait_for(prompt));
    EXPECT_EQ(terminal.shown_since(), "\r\n" + prompt);
    terminal.type("\x1b[A");

    testsupport::Result r = terminal.finish();
    EXPECT_EQ(terminal.shown_since(), "\r\nshowargs\r\n[after]\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode()));
    EXPECT_EQ(terminal.unread(), "") << "a key was left for whatever reads next";
}

// A terminal whose reads return at once, keys or not (`stty min 0`), still
// has a pause wait for its key.
TEST_F(TerminalTest, APauseWaitsForAKeyWhereReadsReturnAtOnce) {
    Terminal terminal(runline({"pause", "showargs after"}, dir.path(), bin.path()), -1,
                      [](termios &mode) {
                          mode.c_cc[VMIN] = 0;
                          mode.c_cc[VTIME] = 0;
                      });
    EXPECT_TRUE(terminal.wait_for(prompt));
    EXPECT_EQ(terminal.shown_since(), prompt);
    EXPECT_EQ(terminal.mode().c_cc[VMIN], 1) << "the pause's read returns without a key";
    terminal.type("x");

    terminal.finish();
    EXPECT_EQ(terminal.shown_since(), "\r\nshowargs\r\n[after]\r\n");
    EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode()));
}

// Ctrl-C and Ctrl-\ at the terminal, SIGTERM and SIGHUP from elsewhere: a
// core file that Ctrl-\ leaves goes with the scratch folder.
struct InterruptCase {
    const char *name;
    const char *keys; // null: the signal is sent
    int sig;
};

const InterruptCase interrupt_cases[] = {
    {"ctrl_c", "\x03", SIGINT},
    {"ctrl_backslash", "\x1c", SIGQUIT},
    {"sigterm", nullptr, SIGTERM},
    {"sighup", nullptr, SIGHUP},
};

class InterruptAtAPause : public TerminalTest, public testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptAtAPause, EndsTheRunAndRestoresTheTerminal) {
    const InterruptCase &c = GetParam();
    Terminal terminal(runline({"pause", "showargs after"}, dir.path(), bin.path()));
    EXPECT_TRUE(terminal.wait_for(prompt));
    EXPECT_EQ(terminal.shown_since(), prompt);
    if (c.keys != nullptr) {
        terminal.type(c.keys);
    } else {
        ASSERT_EQ(kill(terminal.pid(), c.sig), 0);
    }

    // Under qemu-user the emulator says itself that its guest dumped core.
    testsupport::Result r = terminal.finish();
    std::string shown = terminal.shown_since();
    const std::string by_qemu = "qemu: uncaught target signal 3 (Quit) - core dumped\r\n";
    if (c.sig == SIGQUIT && shown == by_qemu)
        shown.clear();
    EXPECT_EQ(shown, "");
    EXPECT_EQ(r.signal, c.sig);
    EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode()));
}

INSTANTIATE_TEST_SUITE_P(Terminal, InterruptAtAPause, testing::ValuesIn(interrupt_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Started with Ctrl-C ignored (as from `nohup` or a background job), a pause
// leaves it ignored: only a key goes on.
TEST_F(TerminalTest, AnIgnoredCtrlCStaysIgnoredAtAPause) {
    testsupport::Command command = runline({"pause", "showargs after"}, dir.path(), bin.path());
    command.sigint_ignored = true;
    Terminal terminal(command);
    EXPECT_TRUE(terminal.wait_for(prompt));
    EXPECT_EQ(terminal.shown_since(), prompt);
    terminal.type("\x03");
    terminal.type("x");

    testsupport::Result r = terminal.finish();
    EXPECT_EQ(terminal.shown_since(), "\r\nshowargs\r\n[after]\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode()));
}

// A pause whose prompt cannot be written says so while it waits, before the
// key, for the user who would wait at a prompt never shown: standard output
// on a full disk, or a full pipe that will not wait for room (the reader
// drains it before the key: the flushes after it fail no more).
struct PromptCase {
    const char *name;
    bool pipe; // else /dev/full
    std::string said;
};

const PromptCase prompt_cases[] = {
    {"full_disk", false, "runline: write error: No space left on device\r\n"},
    {"full_pipe", true, "runline: write error: Resource temporarily unavailable\r\n"},
};

class PromptNotWritten : public TerminalTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(PromptNotWritten, IsSaidWhileThePauseWaits) {
    const PromptCase &c = GetParam();
    int out[2] = {-1, open("/dev/full", O_WRONLY | O_CLOEXEC)};
    std::string held; // what fills the pipe
    if (c.pipe) {
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
        ASSERT_EQ(fcntl(out[0], F_SETFL, O_NONBLOCK), 0);
        while (write(out[1], "z", 1) == 1)
            held += 'z';
        ASSERT_EQ(errno, EAGAIN);
    }
    Terminal term(runline({"pause"}, dir.path(), bin.path()), out[1]);
    close(out[1]);
    EXPECT_TRUE(term.wait_for(c.said)) << term.shown();
    EXPECT_TRUE(term.wait_until([&] { return testsupport::reads_a_terminal(term.pid()); }))
        << "the pause does not wait";
    std::string drained;
    char bytes[4096];
    ssize_t n;
    while (c.pipe && (n = read(out[0], bytes, sizeof bytes)) > 0)
        drained.append(bytes, static_cast<size_t>(n));
    term.type("x");
    testsupport::Result r = term.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.said) << "said once";
    if (c.pipe) {
        EXPECT_EQ(drained, held) << "the pipe held more than it was filled with";
        ASSERT_EQ(fcntl(out[0], F_SETFL, 0), 0);
        std::string rest;
        while ((n = read(out[0], bytes, sizeof bytes)) > 0)
            rest.append(bytes, static_cast<size_t>(n));
        EXPECT_EQ(rest, "\n") << "the prompt, lost, comes late";
        close(out[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, PromptNotWritten, testing::ValuesIn(prompt_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Ctrl-Z at a pause, under an interactive bash: the run stops, and `fg`
// shows the prompt again in key mode, so that one key, unechoed, still ends
// the pause (the shell gives a job back its own mode, not the one it stopped
// with).
TEST_F(TerminalTest, CtrlZAndFgAtAPause) {
    testsupport::Shell shell(dir.path(), bin.path() + ":/usr/bin:/bin");
    const std::string command =
        testsupport::shell_quoted(RUNLINE_EXE) + " pause pause 'showargs after'";
    shell.line(command);
    ASSERT_TRUE(shell.wait_for(prompt)) << shell.shown();
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    std::vector<testsupport::Process> run = shell.others();
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0].state, 'T');

    shell.line("fg");
    ASSERT_TRUE(shell.wait_for(command + "\r\n" + prompt)) << "no prompt after fg:\n"
                                                           << shell.shown();
    EXPECT_EQ(shell.mode().c_lflag & (ICANON | ECHO), 0u) << "a key needs Enter, or is echoed";
    // And once more at the same pause.
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    shell.line("fg");
    ASSERT_TRUE(shell.wait_for(command + "\r\n" + prompt)) << "no prompt after a second fg:\n"
                                                           << shell.shown();
    EXPECT_EQ(shell.mode().c_lflag & (ICANON | ECHO), 0u) << "a key needs Enter, or is echoed";
    shell.type("x");
    ASSERT_TRUE(shell.wait_for("\r\n" + prompt)) << "one key did not end the pause:\n"
                                                 << shell.shown();
    const std::string &shown = shell.shown();
    EXPECT_EQ(shown.substr(shown.rfind(command + "\r\n")),
              command + "\r\n" + prompt + "\r\n" + prompt);
    shell.type("y");
    ASSERT_TRUE(shell.wait_for("\r\nshowargs\r\n[after]\r\n")) << shell.shown();
    ASSERT_TRUE(shell.wait_for(testsupport::Shell::prompt)) << shell.shown();
    EXPECT_TRUE(shell.others().empty());
    shell.line("echo status=$?");
    EXPECT_TRUE(shell.wait_for("status=0\r\n")) << shell.shown();
}

// With standard output to a file and the keys from the terminal, `fg` shows
// no prompt again: the prompt shown again is for the user at the terminal,
// and the file holds it once.
TEST_F(TerminalTest, CtrlZAndFgAtAPauseWithOutputToAFile) {
    testsupport::Shell shell(dir.path(), bin.path() + ":/usr/bin:/bin");
    const std::string command = testsupport::shell_quoted(RUNLINE_EXE) +
                                " pause 'showargs after' > out.txt"; // as bash names the job
    shell.line(command);
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    shell.line("fg");
    ASSERT_TRUE(shell.wait_for(command + "\r\n")) << shell.shown();
    EXPECT_TRUE(shell.wait_until([&] { return (shell.mode().c_lflag & ICANON) == 0; }))
        << "the pause would wait for Enter";
    shell.type("x");
    ASSERT_TRUE(shell.wait_for(testsupport::Shell::prompt)) << shell.shown();
    EXPECT_TRUE(shell.others().empty());
    EXPECT_EQ(dir.read("out.txt"), prompt + "\nshowargs\n[after]\n");
    const std::string &shown = shell.shown();
    EXPECT_EQ(shown.find(prompt), std::string::npos) << shown;
}

// After a pause the run has its own signal handling back: Ctrl-Z in a later
// command stops the run as the shell knows it, and `fg` shows no prompt of
// the pause that is over.
TEST_F(TerminalTest, CtrlZAndFgInACommandAfterAPause) {
    testsupport::Shell shell(dir.path(), bin.path() + ":/usr/bin:/bin");
    const std::string command =
        testsupport::shell_quoted(RUNLINE_EXE) + " pause cat 'showargs after'";
    shell.line(command);
    ASSERT_TRUE(shell.wait_for(prompt)) << shell.shown();
    shell.type("x");
    ASSERT_TRUE(shell.wait_for("\r\n")) << shell.shown(); // the pause is over
    shell.type("hello\r");
    ASSERT_TRUE(shell.wait_for("hello\r\nhello\r\n")) << shell.shown(); // the echo, then cat's
    ASSERT_TRUE(shell.ctrl_z_at_a_key());

    shell.line("fg");
    ASSERT_TRUE(shell.wait_for(command + "\r\n")) << shell.shown();
    shell.type("bye\r\x04");
    ASSERT_TRUE(shell.wait_for("bye\r\nbye\r\nshowargs\r\n[after]\r\n")) << shell.shown();
    const std::string &shown = shell.shown();
    EXPECT_EQ(shown.find(prompt, shown.rfind(command + "\r\n")), std::string::npos)
        << "the pause's prompt again:\n"
        << shown;
}

TEST_F(TerminalTest, CtrlCInACommandEndsTheWholeRun) {
    // The system's cat stands for a tool that is still running.
    Terminal terminal(
        runline({"cat", "showargs after"}, dir.path(), bin.path() + ":/usr/bin:/bin"));
    terminal.type("hello\n");
    EXPECT_TRUE(terminal.wait_for("hello\r\nhello\r\n")); // the echo, then cat's copy
    terminal.type("\x03");

    testsupport::Result r = terminal.finish();
    EXPECT_EQ(r.out.find("after"), std::string::npos);
    EXPECT_EQ(r.signal, SIGINT);
}

TEST_F(TerminalTest, DirThroughMoreIsPagedOnATerminal) {
    testsupport::write_file(dir.file("a.txt"), "a");
    Terminal terminal(runline({"dir *.txt | more", "dir *.txt"}, dir.path(), bin.path()));
    std::string shown = terminal.finish().out;
    std::string header = "\r\n Directory of " + fs::canonical(dir.path()).string() + "\r\n";
    // Through the pager the first time, straight through the second.
    EXPECT_EQ(shown.find("(more)\r\n" + header), 0u) << shown;
    EXPECT_NE(shown.find("bytes free\r\n" + header), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(more)", 1), std::string::npos) << shown;
}

TEST_F(TerminalTest, WithoutAMoreTheListingComesStraightThrough) {
    testsupport::write_file(dir.file("a.txt"), "a");
    Scratch bare; // PATH without a `more`
    Terminal terminal(runline({"dir *.txt | more"}, dir.path(), bare.path()));
    testsupport::Result r = terminal.finish();
    const std::string &shown = r.out;
    EXPECT_EQ(
        shown.find("\r\n Directory of " + fs::canonical(dir.path()).string() + "\r\n\r\na.txt "),
        0u)
        << shown;
    EXPECT_NE(shown.find(" bytes free\r\n"), std::string::npos) << shown;
    EXPECT_EQ(r.status, 0);
}

} // namespace
