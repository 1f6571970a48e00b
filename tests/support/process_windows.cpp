// Running programs on Windows (and under Wine): CreateProcess, standard
// streams through files, the environment handed over as a block of its own.
#include "process.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <windows.h>

namespace fs = std::filesystem;

namespace testsupport {

std::string make_temp_dir() {
    char base[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("GetTempPath failed");
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::string dir = std::string(base) + "formchain-" + std::to_string(GetCurrentProcessId()) +
                          "-" + std::to_string(GetTickCount() + attempt);
        if (CreateDirectoryA(dir.c_str(), nullptr))
            return dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("cannot create a scratch directory in " + std::string(base));
}

namespace {

// The quoting that the C runtime's argument splitting undoes: quotes around
// an argument with blanks, a backslash before each quote, and the backslashes
// in front of a quote doubled.
std::string quoted(const std::string &arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\');
    return q + "\"";
}

} // namespace

// Windows compares the names of environment variables without regard to case.
struct NoCase {
    bool operator()(const std::string &a, const std::string &b) const {
        return _stricmp(a.c_str(), b.c_str()) < 0;
    }
};

namespace {

std::string environment_block(const Command &command) {
    std::map<std::string, std::string, NoCase> vars;
    char *strings = GetEnvironmentStringsA();
    for (const char *entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        const char *eq = std::strchr(entry + 1, '='); // "=C:=C:\..." entries start with '='
        if (eq != nullptr)
            vars[std::string(entry, eq)] = eq + 1;
    }
    FreeEnvironmentStringsA(strings);
    for (const auto &[name, value] : command.env) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::string block;
    for (const auto &[name, value] : vars)
        block += name + "=" + value + '\0';
    return block + '\0';
}

HANDLE inheritable(const std::string &path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return h;
}

} // namespace

Result run(const Command &command) {
    // Standard streams go through files outside the scratch directory, so the
    // programs' own listings never see them and nothing can deadlock on a pipe.
    std::string io = make_temp_dir();
    write_file(io + "\\in", command.input);
    HANDLE in = inheritable(io + "\\in", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable(io + "\\out", GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable(io + "\\err", GENERIC_WRITE, CREATE_ALWAYS);

    std::string line = "\"" + command.program + "\"";
    for (const std::string &arg : command.args)
        line += " " + quoted(arg);
    std::string env = environment_block(command);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessA(command.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED, env.data(),
                                  command.cwd.empty() ? nullptr : command.cwd.c_str(), &si, &pi);
    DWORD start_error = GetLastError();
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        fs::remove_all(io);
        throw std::runtime_error("cannot start " + command.program + ": error " +
                                 std::to_string(start_error));
    }
    // In a job of its own, so that a run that hangs goes together with all it
    // started (cmd.exe, a tool, more), which would hold its output files open.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);

    Result result;
    if (WaitForSingleObject(pi.hProcess, command.timeout_seconds * 1000) == WAIT_TIMEOUT) {
        TerminateJobObject(job, 137);
        WaitForSingleObject(pi.hProcess, INFINITE);
        result.signal = 9; // as if killed, so that no status can pass for a normal end
    } else {
        DWORD status = 0;
        GetExitCodeProcess(pi.hProcess, &status);
        result.status = static_cast<int>(status);
    }
    CloseHandle(job);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    result.out = read_file(io + "\\out");
    result.err = read_file(io + "\\err");
    fs::remove_all(io);
    return result;
}

void set_mtime(const std::string &path, int year, int month, int day, int hour, int minute) {
    SYSTEMTIME local = {};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    SYSTEMTIME utc;
    FILETIME when;
    HANDLE file =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool done = file != INVALID_HANDLE_VALUE &&
                TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) &&
                SystemTimeToFileTime(&utc, &when) && SetFileTime(file, nullptr, &when, &when);
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!done)
        throw std::runtime_error("set_mtime: " + path + ": error " + std::to_string(error));
}

} // namespace testsupport
