// `dir *.txt | more` on a terminal, with the system's own `more` (util-linux's
// and BusyBox's) on a pseudo-terminal of 80 by 24: a listing that fits the
// screen is shown and the run goes on, a longer one is shown a screenful at a
// time, and `q` ends it, however long it is.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Result;
using testsupport::Scratch;
using testsupport::Terminal;

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

struct Pager {
    const char *name;
    const char *program; // started as `more`
};

const Pager pagers[] = {{"util_linux", "/bin/more"}, {"busybox", "/bin/busybox"}};

void PrintTo(const Pager &pager, std::ostream *os) {
    *os << pager.name;
}

const std::string more_prompt = "--More--";

std::string without_cr(const std::string &text) {
    return std::regex_replace(text, std::regex("\r"), "");
}

std::string file_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    return name;
}

// A folder with `count` text files, and a folder of programs for PATH: the
// pager under the name `more`, and showargs, which shows that the run went on.
class Paging : public testing::TestWithParam<Pager> {
  protected:
    void SetUp() override {
        ASSERT_EQ(access(GetParam().program, X_OK), 0)
            << GetParam().program << " is needed: .ci/install-deps installs it";
        fs::create_symlink(GetParam().program, bin.file("more"));
        fs::create_symlink(SHOWARGS_EXE, bin.file("showargs"));
    }

    void make_files(int count) {
        for (int i = 1; i <= count; ++i) {
            names.push_back(file_name(i));
            dir.write(names.back(), "");
        }
    }

    Env env() const {
        return {{"PATH", bin.path() + ":/usr/bin:/bin"},
                {"COMSPEC", std::nullopt},
                {"TERM", "xterm"},
                {"MORE", std::nullopt}};
    }

    // runline, handing on `lines` one after the other, on the terminal.
    testsupport::Command runline(std::vector<std::string> lines) const {
        testsupport::Command command{RUNLINE_EXE, std::move(lines), dir.path(), "", env(), 30};
        command.columns = testsupport::columns_for_listing_of(dir.path());
        return command;
    }

    std::string listing() const {
        return "\n Directory of " + fs::canonical(dir.path()).string() + "\n\n" +
               testsupport::listing_pattern(dir, names);
    }

    Scratch dir, bin;
    std::vector<std::string> names;
};

TEST_P(Paging, AListingThatFitsIsShownAndTheRunGoesOn) {
    make_files(3);
    Terminal term(runline({"dir *.txt | more", "showargs after"}));
    Result r = term.finish(); // no key is typed
    EXPECT_EQ(r.status, 0);
    // Nothing but the listing: no prompt, no (END), no blank lines to fill the screen.
    EXPECT_TRUE(
        std::regex_match(without_cr(r.out), std::regex(listing() + "showargs\n\\[after\\]\n")))
        << r.out;
}

TEST_P(Paging, ALongerListingIsShownAScreenfulAtATime) {
    make_files(60); // 65 lines: two prompts on a screen of 24 lines
    Terminal term(runline({"dir *.txt | more", "showargs after"}));
    for (int page = 1; page <= 2; ++page) {
        ASSERT_TRUE(term.wait_for(more_prompt)) << "page " << page << ":\n" << term.shown();
        EXPECT_EQ(term.shown().find("[after]"), std::string::npos) << "the run went on";
        term.type(" ");
    }
    Result r = term.finish();
    EXPECT_EQ(r.status, 0);
    std::string shown = without_cr(r.out);
    std::string::size_type at = 0;
    for (const std::string &name : names) {
        at = shown.find(name + " ", at); // after a prompt, at the start of a line redrawn
        ASSERT_NE(at, std::string::npos) << name << " not shown, or out of its place:\n" << shown;
    }
    EXPECT_NE(shown.find("bytes free\nshowargs\n[after]\n", at), std::string::npos) << shown;
}

// The pager starts with the signals as the runner had them, none of those
// it guards blocked, so that the keys that interrupt or stop a program reach
// the pager as they reach any.
TEST_P(Paging, ThePagerStartsWithItsSignalsAsTheRunnerHadThem) {
    if (GetParam().name == std::string("util_linux"))
        GTEST_SKIP() << "util-linux's more blocks them itself, to take them through a signalfd";
    make_files(60);
    Terminal term(runline({"dir *.txt | more"}));
    ASSERT_TRUE(term.wait_for(more_prompt)) << term.shown();
    std::vector<testsupport::Process> run = testsupport::session_members(term.pid());
    ASSERT_EQ(run.size(), 1u) << "the pager alone beside the runner";
    std::string status = testsupport::read_file("/proc/" + std::to_string(run[0].pid) + "/status");
    std::string::size_type at = status.find("\nSigBlk:\t");
    ASSERT_NE(at, std::string::npos) << status;
    unsigned long long blocked = std::stoull(status.substr(at + 9, 16), nullptr, 16);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCHLD})
        EXPECT_EQ(blocked >> (sig - 1) & 1, 0u) << strsignal(sig) << " is blocked";
    term.type("q");
    EXPECT_EQ(term.finish().status, 0);
}

// Enter shows one line more, and q ends the listing there; the run goes on.
TEST_P(Paging, EnterShowsTheNextLineAndQEndsTheListing) {
    make_files(60);
    Terminal term(runline({"dir *.txt | more", "showargs after"}));
    ASSERT_TRUE(term.wait_for(more_prompt)) << term.shown();
    std::size_t shown = 0; // the names on the first screen
    while (shown < names.size() && term.shown().find(names[shown] + " ") != std::string::npos)
        ++shown;
    ASSERT_GT(shown, 0u) << term.shown();
    ASSERT_LT(shown + 1, names.size()) << term.shown();
    term.type("\r");
    ASSERT_TRUE(term.wait_for(more_prompt)) << term.shown();
    EXPECT_NE(term.shown().find(names[shown] + " "), std::string::npos) << term.shown();
    EXPECT_EQ(term.shown().find(names[shown + 1] + " "), std::string::npos) << term.shown();
    term.type("q");
    Result r = term.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find(names[shown + 1] + " "), std::string::npos) << r.out;
    EXPECT_NE(without_cr(r.out).find("showargs\n[after]\n"), std::string::npos) << r.out;
}

// More than a pipe holds is still waiting to be written when `q` ends the
// pager: the runner neither waits for a reader that has gone nor dies of
// SIGPIPE, and goes on to its last pause and its exit status.
TEST_P(Paging, QuitAtThePromptWithThousandsOfFiles) {
    make_files(3000);
    dir.write("data.dat", "apple pie\n");
    Terminal term({ARGRUN_EXE,
                   {"EZ", "data.dat", "apple"},
                   dir.path(),
                   "",
                   {{"PATH", std::string(TOOLS_DIR) + ":" + bin.path()},
                    {"COMSPEC", std::nullopt},
                    {"TERM", "xterm"}},
                   30});
    ASSERT_TRUE(term.wait_for("Press any key to continue . . .")) << term.shown();
    term.type(" ");
    ASSERT_TRUE(term.wait_for(more_prompt)) << term.shown();
    term.type("q");
    if (!term.wait_for("Press any key to continue . . .", 5000)) {
        Result r = term.finish(1000); // a runner that still waits is killed here
        FAIL() << "no last pause after q; signal " << r.signal << " (SIGPIPE is " << SIGPIPE
               << ")\n"
               << r.out;
    }
    term.type(" ");
    Result r = term.finish(5000);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find(file_name(3000)), std::string::npos) << "q did not end the listing";
}

// What the runner starts after the listing gets SIGPIPE as the runner itself
// got it, not ignored, and the user's MORE as it was.
TEST_P(Paging, WhatRunsNextHasSigpipeAndMoreAsBefore) {
    make_files(2);
    const std::string probe = "/bin/sh -c \"grep SigIgn /proc/self/status; echo MORE=$MORE\"";
    for (const std::optional<std::string> &more : {std::optional<std::string>(), {"-d"}}) {
        Env env = this->env();
        env["MORE"] = more;
        Terminal term({RUNLINE_EXE, {probe, "dir *.txt | more", probe}, dir.path(), "", env, 30});
        std::string shown = without_cr(term.finish().out);
        std::smatch found;
        ASSERT_TRUE(std::regex_search(
            shown, found,
            std::regex("^(SigIgn:\t([0-9a-f]+)\nMORE=(.*)\n)[\\s\\S]*bytes free\n(.*\n.*\n)$")))
            << shown;
        EXPECT_EQ(found[4], found[1]) << "before and after the listing";
        EXPECT_EQ(std::stoull(found[2], nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u);
        EXPECT_EQ(found[3], more.value_or(""));
    }
}

// util-linux's more reads its keys from its standard error: the user's log of
// errors must not leave it waiting for keys that never come, and what goes
// wrong after the listing still goes to that log.
TEST_P(Paging, KeysReachThePagerWhenErrorsGoToAFile) {
    make_files(30);
    Terminal term(
        {"/bin/sh",
         {"-c", "exec \"$0\" 'dir *.txt | more' 'showargs after' nosuch 2>errors", RUNLINE_EXE},
         dir.path(),
         "",
         env(),
         30});
    ASSERT_TRUE(term.wait_for(more_prompt)) << term.shown();
    term.type(" ");
    ASSERT_TRUE(term.wait_for("showargs\r\n[after]\r\n", 5000)) << term.shown();
    EXPECT_EQ(term.finish().status, 0);
    EXPECT_EQ(dir.read("errors"), "Bad command or file name - nosuch\n");
}

// Ctrl-C, Ctrl-\, SIGTERM and SIGHUP at the pager's prompt stop the run at
// once, pager and all (util-linux's more takes no Ctrl-C there), and the run
// ends by the signal it got.
struct Interrupt {
    const char *name;
    const char *keys; // null: the signal is sent to the runner alone
    int sig;
};
const Interrupt interrupts[] = {{"ctrl_c", "\x03", SIGINT},
                                {"ctrl_backslash", "\x1c", SIGQUIT},
                                {"sigterm", nullptr, SIGTERM},
                                {"sighup", nullptr, SIGHUP}};

// Ctrl-\ would leave a core file behind.
void no_core_files() {
    rlimit core;
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
}

// argrun at a terminal under an interactive bash: nothing of the run is left
// on the terminal, the last pause never comes, and the next line typed at
// the shell reaches it whole.
TEST_P(Paging, AnInterruptAtThePromptEndsTheRunAndThePager) {
    no_core_files();
    make_files(60);
    dir.write("data.dat", "apple pie\n");
    const std::string pause_prompt = "Press any key to continue . . .";
    for (const Interrupt &c : interrupts) {
        testsupport::Shell shell(dir.path(),
                                 std::string(TOOLS_DIR) + ":" + bin.path() + ":/usr/bin:/bin");
        shell.line(testsupport::shell_quoted(ARGRUN_EXE) + " EZ data.dat apple");
        ASSERT_TRUE(shell.wait_for(pause_prompt)) << c.name << ":\n" << shell.shown();
        shell.type(" ");
        ASSERT_TRUE(shell.wait_for(more_prompt)) << c.name << ":\n" << shell.shown();
        if (c.keys != nullptr) {
            shell.type(c.keys);
        } else {
            ASSERT_NE(shell.foreground(), shell.pid()) << c.name;
            kill(shell.foreground(), c.sig); // the runner, which leads its job
        }
        ASSERT_TRUE(shell.wait_for(testsupport::Shell::prompt)) << c.name << ":\n" << shell.shown();
        for (const testsupport::Process &p : shell.others())
            ADD_FAILURE() << c.name << ": left running: " << p.pid << " " << p.name;
        shell.line("echo status=$?");
        EXPECT_TRUE(shell.wait_for("status=" + std::to_string(128 + c.sig) + "\r\n"))
            << c.name << ":\n"
            << shell.shown();
        EXPECT_EQ(shell.shown().find(pause_prompt, shell.shown().find(more_prompt)),
                  std::string::npos)
            << c.name << ": the run went on";
    }
}

// The terminal has the mode it had before the listing, though util-linux's
// more, ended by a signal, cannot put its own mode back. The run ends as soon
// as a person would look for it to: well inside the grace the pager is given
// to end by itself (two seconds), with room for a busy machine. So it does
// with a pager that has stopped on its own (`kill -STOP` of it) when the
// interrupt comes before the runner has seen that stop, as on a busy machine:
// the runner, stopped meanwhile, is continued with the interrupt waiting.
TEST_P(Paging, AnInterruptAtThePromptGivesTheTerminalItsModeBack) {
    no_core_files();
    make_files(60);
    for (bool pager_stopped : {false, true})
        for (const Interrupt &c : interrupts) {
            const std::string name = std::string(c.name) + (pager_stopped ? ", pager stopped" : "");
            Terminal term(runline({"dir *.txt | more", "showargs after"}));
            ASSERT_TRUE(term.wait_for(more_prompt)) << name << ":\n" << term.shown();
            const int runner = term.pid();
            if (pager_stopped) {
                std::vector<testsupport::Process> run = testsupport::session_members(runner);
                ASSERT_EQ(run.size(), 1u) << name << ": the pager alone beside the runner";
                for (int pid : {runner, run[0].pid}) {
                    kill(pid, SIGSTOP);
                    ASSERT_TRUE(term.wait_until([&] { return testsupport::state_of(pid) == 'T'; }))
                        << name;
                }
            }
            auto start = std::chrono::steady_clock::now();
            if (c.keys != nullptr)
                term.type(c.keys);
            else
                kill(runner, c.sig);
            if (pager_stopped)
                kill(runner, SIGCONT);
            Result r = term.finish();
            auto took = std::chrono::steady_clock::now() - start;
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1500)
                << name << ": the run waited for the pager's grace";
            EXPECT_EQ(r.signal, c.sig) << name;
            EXPECT_TRUE(testsupport::same_mode(term.mode(), term.initial_mode())) << name;
            EXPECT_EQ(r.out.find("[after]"), std::string::npos) << name;
        }
}

// Ctrl-Z stops the pager with the runner, so that the keys typed at the shell
// reach the shell; `fg` goes on paging in the pager's own mode.
TEST_P(Paging, CtrlZStopsThePagerTooAndFgGoesOnPaging) {
    make_files(60); // two prompts
    testsupport::Shell shell(dir.path(), bin.path() + ":/usr/bin:/bin");
    const std::string command =
        testsupport::shell_quoted(RUNLINE_EXE) + " 'dir *.txt | more' 'showargs after'";
    shell.line(command);
    ASSERT_TRUE(shell.wait_for(more_prompt)) << shell.shown();
    ASSERT_TRUE(shell.ctrl_z_at_a_key());
    std::vector<testsupport::Process> run = shell.others();
    EXPECT_EQ(run.size(), 2u) << "the runner and its pager";
    for (const testsupport::Process &p : run)
        EXPECT_EQ(p.state, 'T') << p.name << " goes on";

    shell.line("echo hel''lo"); // shown as typed, then as said
    EXPECT_TRUE(shell.wait_for("hello\r\n")) << shell.shown();
    ASSERT_TRUE(shell.wait_for(testsupport::Shell::prompt)) << shell.shown();

    shell.line("fg");
    ASSERT_TRUE(shell.wait_for(command + "\r\n")) << shell.shown(); // fg names the job
    EXPECT_TRUE(shell.wait_until([&] { return (shell.mode().c_lflag & ICANON) == 0; }))
        << "the pager would wait for Enter";
    shell.type(" ");
    ASSERT_TRUE(shell.wait_for(more_prompt)) << "no second page:\n" << shell.shown();
    shell.type(" ");
    ASSERT_TRUE(shell.wait_for("bytes free\r\nshowargs\r\n[after]\r\n")) << shell.shown();
    ASSERT_TRUE(shell.wait_for(testsupport::Shell::prompt)) << shell.shown();
    EXPECT_TRUE(shell.others().empty());
    shell.line("echo status=$?");
    EXPECT_TRUE(shell.wait_for("status=0\r\n")) << shell.shown();
}

// Stopped with more of the listing still to write than the pipe holds, the
// runner goes on writing it after each fg: every line comes. At the first
// page and again thirty pages on (some 36 of its 156 kB shown, a pipe's 64 kB
// waiting), each stop finds the runner part way through a write; stopped a
// second time at the first page, with no key between, it finds the runner
// in a write that has written nothing yet, which the stop interrupts.
struct StopsWhileWriting {
    const char *name;
    std::vector<int> pages; // Ctrl-Z and fg at each, once for each time it is named
};

const StopsWhileWriting stops_while_writing[] = {
    {"at_the_first_page_and_thirty_on", {1, 30}},
    {"twice_at_the_first_page", {1, 1}},
};

TEST_P(Paging, CtrlZTwiceWithMoreToWriteThanThePipeHolds) {
    make_files(3000);
    for (const StopsWhileWriting &row : stops_while_writing) {
        testsupport::Shell shell(dir.path(), bin.path() + ":/usr/bin:/bin");
        const std::string command =
            testsupport::shell_quoted(RUNLINE_EXE) + " 'dir *.txt | more' 'showargs after'";
        shell.line(command);
        const std::string end = "bytes free\r\nshowargs\r\n[after]\r\n";
        const std::string &shown = shell.shown();
        ASSERT_TRUE(shell.wait_for(more_prompt)) << row.name << ":\n" << shown;
        for (int page = 1; shown.find(end) == std::string::npos; ++page) {
            for (int stop : row.pages) {
                if (stop != page)
                    continue;
                ASSERT_TRUE(shell.ctrl_z_at_a_key()) << row.name << ", page " << page;
                shell.line("fg");
                ASSERT_TRUE(shell.wait_for(command + "\r\n"))
                    << row.name << ", page " << page << ":\n"
                    << shown;
                EXPECT_TRUE(shell.wait_until([&] { return (shell.mode().c_lflag & ICANON) == 0; }))
                    << row.name << ", page " << page << ": the pager would wait for Enter";
            }
            // A key a page: util-linux's more drops what was typed ahead.
            std::string::size_type from = shown.size();
            shell.type(" ");
            ASSERT_TRUE(shell.wait_until([&] {
                return shown.find(more_prompt, from) != std::string::npos ||
                       shown.find(end, from) != std::string::npos;
            })) << row.name
                << ", page " << page << ":\n"
                << shown.substr(from);
        }
        for (const std::string &name : names)
            EXPECT_NE(shown.find(name + "  "), std::string::npos)
                << row.name << ": " << name << " is missing";
    }
}

// With standard error closed at the start, the pager still gets the listing
// (the pipe must not land on descriptor 2, under the pager's standard error);
// with standard input from /dev/null the listing is still paged: what counts
// is where it goes.
TEST_P(Paging, StandardErrorClosedOrNoKeysAtTheStart) {
    make_files(30);
    for (const char *redirect : {"2>&-", "</dev/null"}) {
        Terminal term(
            {"/bin/sh",
             {"-c", std::string("exec \"$0\" 'dir *.txt | more' 'showargs after' ") + redirect,
              RUNLINE_EXE},
             dir.path(),
             "",
             env(),
             30});
        ASSERT_TRUE(term.wait_for(more_prompt)) << redirect << ":\n" << term.shown();
        term.type(" ");
        Result r = term.finish();
        EXPECT_EQ(r.status, 0) << redirect << ":\n" << r.out;
        EXPECT_NE(without_cr(r.out).find("bytes free\nshowargs\n[after]\n"), std::string::npos)
            << redirect << ":\n"
            << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(SystemMore, Paging, testing::ValuesIn(pagers),
                         [](const auto &info) { return std::string(info.param.name); });

// A pager that will not end when told to (it takes the keys itself, and
// SIGTERM it ignores) is killed once its grace is over: Ctrl-C still ends the
// run as a whole, by the signal, and nothing of it is left.
TEST(PagingWithAPagerThatWillNotEnd, CtrlCKillsItAfterItsGrace) {
    Scratch dir, bin;
    dir.write("a.txt", "a");
    bin.write("more", "#!/bin/sh\ntrap '' INT QUIT TERM\necho waiting\nexec sleep 60\n");
    fs::permissions(bin.file("more"), fs::perms::owner_all);
    fs::create_symlink(SHOWARGS_EXE, bin.file("showargs"));
    Terminal term({RUNLINE_EXE,
                   {"dir *.txt | more", "showargs after"},
                   dir.path(),
                   "",
                   {{"PATH", bin.path() + ":/usr/bin:/bin"}, {"COMSPEC", std::nullopt}},
                   30});
    ASSERT_TRUE(term.wait_for("waiting\r\n")) << term.shown();
    const int runner = term.pid();
    term.type("\x03");
    Result r = term.finish();
    EXPECT_EQ(r.signal, SIGINT) << r.out;
    for (const testsupport::Process &p : testsupport::session_members(runner)) {
        ADD_FAILURE() << "left running: " << p.pid << " " << p.name;
        kill(p.pid, SIGKILL);
    }
    EXPECT_TRUE(testsupport::same_mode(term.mode(), term.initial_mode()));
    EXPECT_EQ(r.out.find("[after]"), std::string::npos) << r.out;
}

// Where no `more` serves, the listing is still shown whole, straight through.
struct FallbackCase {
    const char *name;
    const char *more; // null: none on PATH
    std::optional<std::string> options;
    std::string said; // what the pager said before giving up
};

const FallbackCase fallback_cases[] = {
    {"no_more", nullptr, std::nullopt, ""},
    {"more_refuses_its_options", "/bin/more", "-Z",
     "MORE environment variable: invalid option -- 'Z'\n"
     "Try 'more --help' for more information.\n"},
    {"a_more_that_fails_at_once", "/bin/false", std::nullopt, ""},
};

class PagingFallsBack : public testing::TestWithParam<FallbackCase> {};

TEST_P(PagingFallsBack, WithoutAMoreOrWhenItRefusesItsOptions) {
    const FallbackCase &c = GetParam();
    Scratch dir, bin;
    fs::create_symlink(SHOWARGS_EXE, bin.file("showargs"));
    if (c.more != nullptr)
        fs::create_symlink(c.more, bin.file("more"));
    dir.write("a.txt", "a");
    dir.write("b.txt", "bb");
    Terminal term({RUNLINE_EXE,
                   {"dir *.txt | more", "showargs after"},
                   dir.path(),
                   "",
                   {{"PATH", bin.path()},
                    {"COMSPEC", std::nullopt},
                    {"TERM", "xterm"},
                    {"MORE", c.options},
                    // util-linux's more says it in the user's language
                    {"LC_ALL", "C"},
                    {"LANGUAGE", std::nullopt}},
                   30});
    Result r = term.finish();
    EXPECT_EQ(r.status, 0);
    const std::string listing = "\n Directory of " + fs::canonical(dir.path()).string() + "\n\n" +
                                testsupport::listing_pattern(dir, {"a.txt", "b.txt"});
    EXPECT_TRUE(std::regex_match(
        without_cr(r.out), std::regex(std::regex_replace(c.said, std::regex("[.'-]"), "\\$&") +
                                      listing + "showargs\n\\[after\\]\n")))
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Pager, PagingFallsBack, testing::ValuesIn(fallback_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The user's own MORE options still hold: util-linux's -d prompt.
TEST(PagingKeepsTheUsersOptions, MoreFromTheEnvironment) {
    Scratch dir, bin;
    fs::create_symlink("/bin/more", bin.file("more"));
    for (int i = 1; i <= 30; ++i)
        dir.write(file_name(i), "");
    Terminal term(
        {RUNLINE_EXE,
         {"dir *.txt | more"},
         dir.path(),
         "",
         {{"PATH", bin.path()}, {"COMSPEC", std::nullopt}, {"TERM", "xterm"}, {"MORE", "-d"}},
         30});
    ASSERT_TRUE(term.wait_for("[Press space to continue, 'q' to quit.]")) << term.shown();
    term.type(" ");
    Result r = term.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(without_cr(r.out).find("bytes free\n"), std::string::npos) << r.out;
}

} // namespace
