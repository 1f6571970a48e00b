// The interpreter call on Windows: the C runtime's _wsystem(), so that the real
// cmd.exe that COMSPEC names runs pause, del, dir and more, and gets the line
// in UTF-16 whatever its script.
#include "interpreter.h"
#include "platform.h"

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

// What the runners print is UTF-8, as a file or pipe gets it. A console gets
// the text as UTF-16, which it shows as written whatever its code page: the
// console itself is left as the user set it, for the commands and after the
// run. (The C runtime would hand it the bytes, which a console shows in its
// own code page.)
bool write_console_line(std::FILE *stream, const std::string &text) {
    HANDLE console = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode, written;
    std::wstring line = wide(text + "\n");
    if (GetConsoleMode(console, &mode) && !line.empty()) {
        std::fflush(stream);
        line.insert(line.size() - 1, 1, L'\r');
        if (WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
            return true;
    }
    return false;
}

Outcome run_line(const char *line) {
    std::string text(line);
    std::wstring command = wide(text);
    if (command.empty() && !text.empty())
        return not_run("not valid UTF-8");
    // What Windows counts: UTF-16 code units, one for each character of the
    // common scripts, two for an emoji and the like.
    if (command.size() > static_cast<size_t>(max_line))
        return not_run(too_long());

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
    errno = 0;
    if (_wsystem(command.c_str()) == -1 && errno != 0)
        return not_run(std::string(comspec) + ": " + std::strerror(errno));
    return {};
}

} // namespace interpreter
