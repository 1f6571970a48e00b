// The interpreter call on Windows: the C runtime's _wsystem(), so that the real
// cmd.exe that COMSPEC names runs pause, del, dir and more, and gets the line
// in UTF-16 whatever its script.
#include "interpreter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <string>
#include <windows.h>

namespace interpreter {

bool is_terminal_stdout() {
    return _isatty(_fileno(stdout)) != 0;
}

// What the runner prints is UTF-8. A console shows it as written only in its
// UTF-8 output code page, which the runner sets for its own output alone:
// the commands it runs, DOS tools among them, see the console as the user
// left it, and so does the user after the run, however it ends.
static UINT users_code_page = 0; // 0: no console, or one already in UTF-8

static void console_to_users() {
    if (users_code_page != 0)
        SetConsoleOutputCP(users_code_page);
}

static void console_to_utf8() {
    if (users_code_page != 0)
        SetConsoleOutputCP(CP_UTF8);
}

// Ctrl-C and Ctrl-Break: the console back as it was, then the usual end.
static BOOL WINAPI on_break(DWORD) {
    console_to_users();
    return FALSE;
}

void setup_console() {
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
        !GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode))
        return;
    UINT cp = GetConsoleOutputCP();
    if (cp == 0 || cp == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    users_code_page = cp;
    SetConsoleCtrlHandler(on_break, TRUE);
    std::atexit(console_to_users);
}

// cmd.exe takes these as operators or as variable expansions. A value from the
// form or the arguments holding one would run a second command, redirect into
// a file or expand a variable. No escaping holds in every cmd.exe (Wine's
// expands %^PATH%, the usual guard against %), so such a line is refused.
static const wchar_t cmd_specials[] = L"&|<>^()%!";

// The runners' own command lines never hold a value, and only this one uses an
// operator on purpose.
static const wchar_t listing_line[] = L"dir *.txt | more";

static Outcome not_run(std::string why) {
    return {false, std::move(why)};
}

// The line as cmd.exe gets it: UTF-16, converted from UTF-8 by Windows' own
// strict rules with no best-fit, so that look-alikes of the operators
// (fullwidth & and the like) stay the characters they are. Empty when the
// bytes are not UTF-8.
static std::wstring wide(const std::string &text) {
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), out.data(), n);
    return out;
}

Outcome run(const char *line) {
    std::fflush(stdout);
    std::string text(line);
    std::wstring command = wide(text);
    if (command.empty() && !text.empty())
        return not_run("not valid UTF-8");
    // What Windows counts: UTF-16 code units, one for each character of the
    // common scripts, two for an emoji and the like.
    if (command.size() > static_cast<size_t>(max_line))
        return not_run("longer than 123 characters");

    // The closing newline ends the line; cmd.exe would hand it on to the tool
    // as the end of its last argument.
    if (!command.empty() && command.back() == L'\n')
        command.pop_back();

    if (command != listing_line) {
        size_t at = command.find_first_of(cmd_specials);
        if (at != std::wstring::npos)
            return not_run(std::string("holds '") + static_cast<char>(command[at]) +
                           "', which cmd.exe would act on");
    }

    // _wsystem would fall back on any cmd.exe on PATH; an interpreter that
    // COMSPEC does not name is not started, as on DOS.
    const char *comspec = std::getenv("COMSPEC");
    if (comspec == nullptr || comspec[0] == '\0')
        return not_run("COMSPEC not set");
    DWORD attributes = GetFileAttributesA(comspec);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return not_run(std::string(comspec) + ": " + std::strerror(ENOENT));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return not_run(std::string(comspec) + ": " + std::strerror(EACCES));

    // -1 means cmd.exe could not be started; a command whose own status is -1
    // looks the same to _wsystem(), and is reported as well.
    console_to_users();
    errno = 0;
    int status = _wsystem(command.c_str());
    int err = errno;
    console_to_utf8();
    if (status == -1 && err != 0)
        return not_run(std::string(comspec) + ": " + std::strerror(err));
    return {};
}

} // namespace interpreter
