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

namespace {

// cmd.exe takes these as operators or as variable expansions. A value from the
// form or the arguments holding one would run a second command, redirect into
// a file or expand a variable. No escaping holds in every cmd.exe (Wine's
// expands %^PATH%, the usual guard against %), so such a line is refused.
const wchar_t cmd_specials[] = L"&|<>^()%!";

Result not_run(std::string why) {
    return {false, std::move(why)};
}

} // namespace

Result start(const std::string &line, const LineOptions &options) {
    // The line as cmd.exe gets it: UTF-16, with no best-fit conversion.
    std::wstring command = program::utf16(line);
    if (command.empty() && !line.empty())
        return not_run("not valid UTF-8");

    // The closing newline ends the line; cmd.exe would hand it on to the tool
    // as the end of its last argument.
    if (!command.empty() && command.back() == L'\n')
        command.pop_back();

    // Only the runners' own lines, which hold no value, use an operator on purpose.
    if (!options.own_operators) {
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
