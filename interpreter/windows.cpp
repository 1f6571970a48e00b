// The interpreter call on Windows: the C runtime's _wsystem(), so that the real
// cmd.exe that COMSPEC names runs pause, del, dir and more, and gets the line
// in UTF-16 whatever its script.
#include "interpreter.h"
#include "platform.h"
#include "utf16.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace interpreter {

// cmd.exe takes these as operators or as variable expansions. A value from the
// form or the arguments holding one would run a second command, redirect into
// a file or expand a variable. No escaping holds in every cmd.exe (Wine's
// expands %^PATH%, the usual guard against %), so such a line is refused.
static const wchar_t cmd_specials[] = L"&|<>^()%!";

static Outcome not_run(std::string why) {
    return {false, std::move(why)};
}

// cmd.exe shows its prompts itself, and tells nobody when it cannot.
void on_stdout_failure(void (*)(int)) {}

Outcome run_line(const char *line, bool own_operators) {
    std::string text(line);
    // The line as cmd.exe gets it: UTF-16, with no best-fit conversion.
    std::wstring command = program::utf16(text);
    if (command.empty() && !text.empty())
        return not_run("not valid UTF-8");

    // The closing newline ends the line; cmd.exe would hand it on to the tool
    // as the end of its last argument.
    if (!command.empty() && command.back() == L'\n')
        command.pop_back();

    // Only the runners' own lines, which hold no value, use an operator on purpose.
    if (!own_operators) {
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
