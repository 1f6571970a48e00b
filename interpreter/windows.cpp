// The interpreter call on Windows: the C runtime's system(), so that the real
// cmd.exe that COMSPEC names runs pause, del, dir and more.
#include "interpreter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace interpreter {

bool is_terminal_stdout() {
    return _isatty(_fileno(stdout)) != 0;
}

// cmd.exe takes these as operators or as variable expansions. A value from the
// form or the arguments holding one would run a second command, redirect into
// a file or expand a variable. No escaping holds in every cmd.exe (Wine's
// expands %^PATH%, the usual guard against %), so such a line is refused.
static const char cmd_specials[] = "&|<>^()%!";

// The runners' own command lines never hold a value, and only this one uses an
// operator on purpose.
static const char listing_line[] = "dir *.txt | more";

static Outcome not_run(std::string why) {
    return {false, std::move(why)};
}

Outcome run(const char *line) {
    std::fflush(stdout);
    if (std::strlen(line) > static_cast<size_t>(max_line))
        return not_run("longer than 123 characters");

    // The closing newline ends the line; cmd.exe would hand it on to the tool
    // as the end of its last argument.
    std::string text(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();

    if (text != listing_line) {
        size_t at = text.find_first_of(cmd_specials);
        if (at != std::string::npos)
            return not_run(std::string("holds '") + text[at] + "', which cmd.exe would act on");
    }

    // system() would fall back on any cmd.exe on PATH; an interpreter that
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
    // looks the same to system(), and is reported as well.
    errno = 0;
    if (std::system(text.c_str()) == -1 && errno != 0)
        return not_run(std::string(comspec) + ": " + std::strerror(errno));
    return {};
}

} // namespace interpreter
