#include "terminal.h"

#include "child_posix.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <utmp.h>

namespace testsupport {

int columns_for_listing_of(const std::string &folder) {
    const std::string header = " Directory of " + std::filesystem::canonical(folder).string();
    return std::max(80, static_cast<int>(header.size()) + 1);
}

Terminal::Terminal(const Command &command, int output, void (*adjust)(termios &)) {
    // 24 rows, for a pager to fill.
    winsize size = {24, static_cast<unsigned short>(command.columns), 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) == -1)
        throw std::runtime_error("openpty failed");
    tcgetattr(slave_, &initial_);
    if (adjust != nullptr) {
        adjust(initial_);
        if (tcsetattr(slave_, TCSANOW, &initial_) != 0 || tcgetattr(slave_, &initial_) != 0)
            throw std::runtime_error("the terminal's mode cannot be set");
    }
    pid_ = fork();
    if (pid_ == -1)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(master_);
        if (login_tty(slave_) == -1 || (output != -1 && dup2(output, STDOUT_FILENO) == -1))
            _exit(125);
        exec_command(command);
    }
    // The test keeps the slave open, so that the terminal's mode can still be
    // read after the program has gone.
}

Terminal::~Terminal() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
}

bool Terminal::read_some(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0)
        return false;
    char chunk[4096];
    ssize_t n = read(master_, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    shown_.append(chunk, static_cast<size_t>(n));
    return true;
}

bool Terminal::wait_for(const std::string &text, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string::size_type at;
    while ((at = shown_.find(text, seen_)) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return false;
        read_some(static_cast<int>(left));
    }
    seen_ = at + text.size();
    return true;
}

bool Terminal::wait_until(const std::function<bool()> &done, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        read_some(20);
    }
    return true;
}

void Terminal::type(const std::string &keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type at the terminal");
}

Result Terminal::finish(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        read_some(20);
    }
    pid_ = -1;
    while (read_some(50)) {
    }
    Result result = outcome_of(status);
    result.out = shown_;
    return result;
}

std::string Terminal::shown_since() {
    std::string fresh = shown_.substr(taken_);
    taken_ = shown_.size();
    return fresh;
}

std::string Terminal::unread() {
    termios raw = mode();
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    char bytes[64];
    ssize_t n = read(slave_, bytes, sizeof bytes);
    return std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0);
}

termios Terminal::mode() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

int Terminal::foreground() const {
    return tcgetpgrp(master_);
}

bool same_mode(const termios &a, const termios &b) {
    for (int i = 0; i < NCCS; ++i)
        if (a.c_cc[i] != b.c_cc[i])
            return false;
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

namespace {

// Every process in the system's process table, with its session.
std::vector<std::pair<Process, int>> processes() {
    std::vector<std::pair<Process, int>> found;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue; // not a process, or gone meanwhile
        // pid (name) state parent group session ...; a name may hold blanks and parentheses
        std::string::size_type open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        Process p;
        int session = 0;
        p.pid = std::atoi(line.c_str());
        p.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 1));
        rest >> p.state >> p.parent >> p.group >> session;
        found.push_back({p, session});
    }
    return found;
}

} // namespace

std::vector<Process> session_members(int leader) {
    std::vector<Process> found;
    for (const auto &[p, session] : processes())
        if (session == leader && p.pid != leader)
            found.push_back(p);
    return found;
}

std::vector<Process> descendants(int pid) {
    std::vector<std::pair<Process, int>> all = processes();
    std::vector<Process> found;
    std::vector<int> parents{pid};
    while (!parents.empty()) {
        int parent = parents.back();
        parents.pop_back();
        for (const auto &entry : all)
            if (entry.first.parent == parent) {
                found.push_back(entry.first);
                parents.push_back(entry.first.pid);
            }
    }
    return found;
}

char state_of(int pid) {
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    std::string::size_type close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

namespace {

// The number of read(2) for the machine a program is built for, from its ELF
// header. A program run here need not be built for the machine the test is
// (the system's pager beside an i686 test, or a test under qemu-user).
long read_call_of(const std::string &program) {
    unsigned char elf[20] = {};
    std::ifstream(program, std::ios::binary).read(reinterpret_cast<char *>(elf), sizeof elf);
    if (elf[0] != 0x7f || elf[1] != 'E' || elf[2] != 'L' || elf[3] != 'F')
        return -1;
    const int machine = elf[5] == 2 ? elf[18] << 8 | elf[19] : elf[19] << 8 | elf[18];
    switch (machine) {
    case 62: // x86-64
        return 0;
    case 183: // AArch64
    case 243: // RISC-V
        return 63;
    default: // i386, Arm, s390x, PowerPC
        return 3;
    }
}

// The numbers of poll(2) and ppoll(2), as read_call_of gives read(2)'s; -1
// where a machine has no such call, or is not one of these.
std::pair<long, long> poll_calls_of(const std::string &program) {
    unsigned char elf[20] = {};
    std::ifstream(program, std::ios::binary).read(reinterpret_cast<char *>(elf), sizeof elf);
    if (elf[0] != 0x7f || elf[1] != 'E' || elf[2] != 'L' || elf[3] != 'F')
        return {-1, -1};
    const int machine = elf[5] == 2 ? elf[18] << 8 | elf[19] : elf[19] << 8 | elf[18];
    switch (machine) {
    case 62: // x86-64
        return {7, 271};
    case 3: // i386
        return {168, 309};
    case 22: // s390x
        return {168, 302};
    case 183: // AArch64
    case 243: // RISC-V
        return {-1, 73};
    default:
        return {-1, -1};
    }
}

} // namespace

bool polls(int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream call(proc + "/syscall");
    long number = -1;
    // Under qemu-user the call shown is the one the emulator makes of the
    // machine it runs on, whose program /proc/PID/exe is.
    if (!(call >> number) || number < 0)
        return false;
    const auto calls = poll_calls_of(proc + "/exe");
    return number == calls.first || number == calls.second;
}

std::string waits_on(int pid, bool writing) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream call(proc + "/syscall");
    long number = -1;
    std::string fd;
    // A process that has just ended, or is between calls, shows no call
    // here. write(2) comes right after read(2) on every machine above.
    const long read_call = read_call_of(proc + "/exe");
    if (!(call >> number >> fd) || number < 0 || read_call < 0 ||
        number != read_call + (writing ? 1 : 0))
        return "";
    std::error_code gone;
    return std::filesystem::read_symlink(proc + "/fd/" + std::to_string(std::stol(fd, nullptr, 16)),
                                         gone)
        .string();
}

bool reads_a_terminal(int pid) {
    const std::string file = waits_on(pid);
    return file == "/dev/tty" || file.rfind("/dev/pts/", 0) == 0; // BusyBox's more, the rest
}

const std::string Shell::prompt = "shell> ";

namespace {

struct ShellStart {
    const char *name;
    const char *program;
    std::vector<std::string> args; // interactive, without start-up files
    const char *stopped;           // its word for a job that stopped
};

const ShellStart &start_of(ShellName shell) {
    static const ShellStart starts[] = {
        {"bash", "/bin/bash", {"--norc", "--noprofile", "-i"}, "Stopped"},
        {"dash", "/bin/dash", {"-i"}, "Stopped"},
        {"zsh", "/bin/zsh", {"-f", "-i"}, "suspended"},
    };
    return starts[static_cast<int>(shell)];
}

Command shell_command(const std::string &cwd, const std::string &path, ShellName shell) {
    return {start_of(shell).program,
            start_of(shell).args,
            cwd,
            "",
            {{"PATH", path},
             {"HOME", cwd},
             {"PS1", Shell::prompt},
             {"PROMPT_COMMAND", std::nullopt},
             {"ENV", std::nullopt}, // dash's start-up file
             {"HISTFILE", "/dev/null"},
             {"TERM", "xterm"},
             {"COMSPEC", std::nullopt},
             {"MORE", std::nullopt},
             // One locale whatever the tester's: bash says "Stopped" in the
             // user's language, and zsh's line editor in the C locale takes
             // each byte beyond ASCII typed at it (a folder's name) for a
             // broken character and runs a path that is not there.
             {"LC_ALL", std::nullopt},
             {"LANGUAGE", std::nullopt},
             {"LANG", "C.UTF-8"},
             {"LC_CTYPE", std::nullopt},
             {"LC_MESSAGES", "C"}},
            60};
}

} // namespace

const char *name_of(ShellName shell) {
    return start_of(shell).name;
}

const char *program_of(ShellName shell) {
    return start_of(shell).program;
}

std::string command_of(ShellName shell) {
    std::string line = start_of(shell).program;
    for (const std::string &arg : start_of(shell).args)
        line += " " + arg;
    return line;
}

Shell::Shell(const std::string &cwd, const std::string &path, ShellName which)
    : Terminal(shell_command(cwd, path, which)), stopped_(start_of(which).stopped) {}

Shell::~Shell() {
    // Whatever a failed test left running on the terminal goes with it.
    for (const Process &p : others())
        kill(p.pid, SIGKILL);
}

bool Shell::run_stopped() const {
    std::vector<Process> run = others();
    const int front = foreground();
    return std::all_of(run.begin(), run.end(),
                       [front](const Process &p) { return p.group == front || p.state == 'T'; });
}

testing::AssertionResult Shell::ctrl_z_at_a_key() {
    // Ctrl-Z before the key's read would find util-linux's more on its way
    // there: after fg it reads a whole line before it sets its mode again.
    if (!wait_until([&] {
            std::vector<Process> run = others();
            return std::any_of(run.begin(), run.end(),
                               [](const Process &p) { return reads_a_terminal(p.pid); });
        }))
        return testing::AssertionFailure() << "nothing of the run waits for a key:\n" << shown();
    type("\x1a");
    if (!wait_for(stopped_) || !wait_for(prompt))
        return testing::AssertionFailure() << "not stopped:\n" << shown();
    // bash waits for the runner alone, not for the command the runner waits
    // for: that one (cat at a read of the terminal) may stop a moment after
    // the shell has its prompt back, and would take the keys typed there.
    if (!wait_until([&] { return run_stopped(); }))
        return testing::AssertionFailure() << "the run goes on:\n" << shown();
    return testing::AssertionSuccess();
}

} // namespace testsupport
