// The interpreter's interactive side in a real terminal: a pseudo-terminal of
// the test's own, with the runline fixture as the session leader on its slave
// side and the test typing on the master side.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Scratch;

namespace {

const std::string prompt = "Press any key to continue . . .";

class Terminal {
  public:
    // Starts runline with `lines`, in `cwd`, with `path` as its PATH, and
    // Ctrl-C ignored or not, as a shell would hand it on; `adjust`, if
    // given, changes the terminal's mode first, as `stty` would.
    Terminal(const std::vector<std::string> &lines, const std::string &cwd, const std::string &path,
             bool sigint_ignored = false, void (*adjust)(termios &) = nullptr) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // The test keeps the slave open too, to look at its mode at any time.
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave_ < 0 || tcgetattr(slave_, &initial_) != 0)
            throw std::runtime_error("no pseudo-terminal slave");
        if (adjust != nullptr) {
            adjust(initial_);
            if (tcsetattr(slave_, TCSANOW, &initial_) != 0 || tcgetattr(slave_, &initial_) != 0)
                throw std::runtime_error("the terminal's mode cannot be set");
        }

        std::vector<char *> argv{const_cast<char *>(RUNLINE_EXE)};
        for (const std::string &line : lines)
            argv.push_back(const_cast<char *>(line.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == -1)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            setsid();
            if (ioctl(slave_, TIOCSCTTY, 0) != 0 || chdir(cwd.c_str()) != 0)
                _exit(126);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            close(master_);
            close(slave_);
            setenv("PATH", path.c_str(), 1);
            unsetenv("COMSPEC");
            signal(SIGINT, sigint_ignored ? SIG_IGN : SIG_DFL);
            execv(RUNLINE_EXE, argv.data());
            _exit(127);
        }
    }

    ~Terminal() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

    void send(int sig) { ASSERT_EQ(kill(pid_, sig), 0); }

    void type(const std::string &keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // What the terminal has shown since the last call, once it holds `wanted`;
    // fails after ten seconds without it.
    std::string shown_until(const std::string &wanted) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output_.find(wanted) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "never shown: " << wanted << "\nshown: " << output_;
                break;
            }
            take_output(100);
        }
        return take_shown();
    }

    // Waits for runline to end (ten seconds at most) and returns what the
    // terminal showed meanwhile.
    std::string shown_to_end() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ended_) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                ended_ = true;
            } else if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "runline never ended; shown: " << output_;
                break;
            }
            take_output(ended_ ? 0 : 50);
        }
        while (take_output(0)) {
        }
        return take_shown();
    }

    termios mode() const {
        termios now = {};
        tcgetattr(slave_, &now);
        return now;
    }
    const termios &initial_mode() const { return initial_; }
    int status() const { return status_; }

    // Whatever was typed and is still waiting to be read.
    std::string unread() {
        termios raw = mode();
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave_, TCSANOW, &raw);
        char bytes[64];
        ssize_t n = read(slave_, bytes, sizeof bytes);
        return std::string(bytes, n > 0 ? n : 0);
    }

  private:
    bool take_output(int wait_ms) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, wait_ms) != 1)
            return false;
        char bytes[512];
        ssize_t n = read(master_, bytes, sizeof bytes);
        if (n <= 0)
            return false;
        output_.append(bytes, n);
        return true;
    }
    std::string take_shown() {
        std::string shown;
        shown.swap(output_);
        return shown;
    }

    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    termios initial_ = {};
    std::string output_;
};

bool same_mode(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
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
    Terminal terminal({"pause", "pause", "pause", "showargs after"}, dir.path(), bin.path());

    EXPECT_EQ(terminal.shown_until(prompt), prompt);
    termios waiting = terminal.mode();
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u) << "a key needs Enter, or is echoed";
    EXPECT_NE(waiting.c_lflag & ISIG, 0u) << "Ctrl-C would not interrupt";
    terminal.type("x");

    // Escape alone is a whole key: it ends the second pause at once, with
    // nothing typed after it to wait for.
    EXPECT_EQ(terminal.shown_until(prompt), "\r\n" + prompt);
    terminal.type("\x1b");

    // An arrow key's three bytes are one key, which ends the third pause alone.
    EXPECT_EQ(terminal.shown_until(prompt), "\r\n" + prompt);
    terminal.type("\x1b[A");

    EXPECT_EQ(terminal.shown_to_end(), "\r\nshowargs\r\n[after]\r\n");
    ASSERT_TRUE(WIFEXITED(terminal.status()));
    EXPECT_EQ(WEXITSTATUS(terminal.status()), 0);
    EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode()));
    EXPECT_EQ(terminal.unread(), "") << "a key was left for whatever reads next";
}

// A terminal whose reads return at once, keys or not (`stty min 0`), still
// has a pause wait for its key.
TEST_F(TerminalTest, APauseWaitsForAKeyWhereReadsReturnAtOnce) {
    Terminal terminal({"pause", "showargs after"}, dir.path(), bin.path(), false,
                      [](termios &mode) {
                          mode.c_cc[VMIN] = 0;
                          mode.c_cc[VTIME] = 0;
                      });
    EXPECT_EQ(terminal.shown_until(prompt), prompt);
    EXPECT_EQ(terminal.mode().c_cc[VMIN], 1) << "the pause's read returns without a key";
    terminal.type("x");

    EXPECT_EQ(terminal.shown_to_end(), "\r\nshowargs\r\n[after]\r\n");
    EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode()));
}

// Ctrl-C and Ctrl-\ at the terminal, SIGTERM and SIGHUP from elsewhere: a
// core file that Ctrl-\ leaves goes with the scratch folder.
TEST_F(TerminalTest, InterruptsAtAPauseEndTheRunAndRestoreTheTerminal) {
    struct Case {
        const char *keys; // null: the signal is sent
        int sig;
    } cases[] = {{"\x03", SIGINT}, {"\x1c", SIGQUIT}, {nullptr, SIGTERM}, {nullptr, SIGHUP}};
    for (const Case &c : cases) {
        Terminal terminal({"pause", "showargs after"}, dir.path(), bin.path());
        EXPECT_EQ(terminal.shown_until(prompt), prompt);
        if (c.keys != nullptr)
            terminal.type(c.keys);
        else
            terminal.send(c.sig);

        // Under qemu-user the emulator says itself that its guest dumped core.
        std::string shown = terminal.shown_to_end();
        const std::string by_qemu = "qemu: uncaught target signal 3 (Quit) - core dumped\r\n";
        if (c.sig == SIGQUIT && shown == by_qemu)
            shown.clear();
        EXPECT_EQ(shown, "") << strsignal(c.sig);
        ASSERT_TRUE(WIFSIGNALED(terminal.status())) << strsignal(c.sig);
        EXPECT_EQ(WTERMSIG(terminal.status()), c.sig);
        EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode())) << strsignal(c.sig);
    }
}

// Started with Ctrl-C ignored (as from `nohup` or a background job), a pause
// leaves it ignored: only a key goes on.
TEST_F(TerminalTest, AnIgnoredCtrlCStaysIgnoredAtAPause) {
    Terminal terminal({"pause", "showargs after"}, dir.path(), bin.path(), true);
    EXPECT_EQ(terminal.shown_until(prompt), prompt);
    terminal.type("\x03");
    terminal.type("x");

    EXPECT_EQ(terminal.shown_to_end(), "\r\nshowargs\r\n[after]\r\n");
    ASSERT_TRUE(WIFEXITED(terminal.status()));
    EXPECT_EQ(WEXITSTATUS(terminal.status()), 0);
    EXPECT_TRUE(same_mode(terminal.mode(), terminal.initial_mode()));
}

// A pause whose prompt cannot be written says so while it waits, before the
// key, for the user who would wait at a prompt never shown: standard output
// on a full disk, or a full pipe that will not wait for room (the reader
// drains it before the key: the flushes after it fail no more).
TEST_F(TerminalTest, APromptThatCannotBeWrittenIsSaidWhileThePauseWaits) {
    struct Case {
        const char *name;
        bool pipe; // else /dev/full
        std::string said;
    } cases[] = {
        {"full_disk", false, "runline: write error: No space left on device\r\n"},
        {"full_pipe", true, "runline: write error: Resource temporarily unavailable\r\n"},
    };
    for (const Case &c : cases) {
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
        testsupport::Terminal term({RUNLINE_EXE,
                                    {"pause"},
                                    dir.path(),
                                    "",
                                    {{"PATH", bin.path()}, {"COMSPEC", std::nullopt}},
                                    30},
                                   out[1]);
        close(out[1]);
        EXPECT_TRUE(term.wait_for(c.said)) << c.name << ":\n" << term.shown();
        EXPECT_TRUE(term.wait_until([&] { return testsupport::reads_a_terminal(term.pid()); }))
            << c.name << ": the pause does not wait";
        std::string drained;
        char bytes[4096];
        ssize_t n;
        while (c.pipe && (n = read(out[0], bytes, sizeof bytes)) > 0)
            drained.append(bytes, static_cast<size_t>(n));
        term.type("x");
        testsupport::Result r = term.finish();
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.said) << c.name << ": said once";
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
}

// Ctrl-Z at a pause, under an interactive bash: the run stops, and `fg`
// shows the prompt again in key mode, so that one key, unechoed, still ends
// the pause (the shell gives a job back its own mode, not the one it stopped
// with).
TEST_F(TerminalTest, CtrlZAndFgAtAPause) {
    testsupport::Shell shell(dir.path(), bin.path() + ":/usr/bin:/bin");
    const std::string command = "'" RUNLINE_EXE "' pause pause 'showargs after'";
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
    const std::string command =
        "'" RUNLINE_EXE "' pause 'showargs after' > out.txt"; // as bash names the job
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
    const std::string command = "'" RUNLINE_EXE "' pause cat 'showargs after'";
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
    Terminal terminal({"cat", "showargs after"}, dir.path(), bin.path() + ":/usr/bin:/bin");
    terminal.type("hello\n");
    terminal.shown_until("hello\r\nhello\r\n"); // the echo, then cat's copy
    terminal.type("\x03");

    EXPECT_EQ(terminal.shown_to_end().find("after"), std::string::npos);
    ASSERT_TRUE(WIFSIGNALED(terminal.status()));
    EXPECT_EQ(WTERMSIG(terminal.status()), SIGINT);
}

TEST_F(TerminalTest, DirThroughMoreIsPagedOnATerminal) {
    testsupport::write_file(dir.file("a.txt"), "a");
    Terminal terminal({"dir *.txt | more", "dir *.txt"}, dir.path(), bin.path());
    std::string shown = terminal.shown_to_end();
    std::string header = "\r\n Directory of " + fs::canonical(dir.path()).string() + "\r\n";
    // Through the pager the first time, straight through the second.
    EXPECT_EQ(shown.find("(more)\r\n" + header), 0u) << shown;
    EXPECT_NE(shown.find("bytes free\r\n" + header), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(more)", 1), std::string::npos) << shown;
}

TEST_F(TerminalTest, WithoutAMoreTheListingComesStraightThrough) {
    testsupport::write_file(dir.file("a.txt"), "a");
    Scratch bare; // PATH without a `more`
    Terminal terminal({"dir *.txt | more"}, dir.path(), bare.path());
    std::string shown = terminal.shown_to_end();
    EXPECT_EQ(
        shown.find("\r\n Directory of " + fs::canonical(dir.path()).string() + "\r\n\r\na.txt "),
        0u)
        << shown;
    EXPECT_NE(shown.find(" bytes free\r\n"), std::string::npos) << shown;
    ASSERT_TRUE(WIFEXITED(terminal.status()));
    EXPECT_EQ(WEXITSTATUS(terminal.status()), 0);
}

} // namespace
