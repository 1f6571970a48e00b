#include "program.h"
#include "system.h"
#include "utf16.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib> // _doserrno
#include <io.h>
#include <windows.h>

namespace program {

// The C runtime keeps descriptors 0 to 2 for the standard streams even when
// the process was started without a handle for one, so no file can take
// their place.
int open_standard_descriptors() {
    return 0;
}

// Windows has no such signal: a write past a quota fails by itself.
void ignore_file_size_limit() {}

// Both compared as Windows compares names, without regard to case, and
// without a closing backslash, which a drive's root has.
bool in_system_folder(std::string &folder) {
    wchar_t here[MAX_PATH + 1], system[MAX_PATH + 1];
    DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, here);
    UINT m = GetWindowsDirectoryW(system, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH || m == 0 || m > MAX_PATH)
        return false; // a folder too long to be the Windows folder
    while (n > 0 && here[n - 1] == L'\\')
        --n;
    while (m > 0 && system[m - 1] == L'\\')
        --m;
    if (CompareStringOrdinal(here, static_cast<int>(n), system, static_cast<int>(m), TRUE) !=
        CSTR_EQUAL)
        return false;
    int size =
        WideCharToMultiByte(CP_UTF8, 0, here, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    folder.assign(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, here, static_cast<int>(n), &folder[0], size, nullptr,
                            nullptr);
    return true;
}

bool is_terminal(std::FILE *stream) {
    return _isatty(_fileno(stream)) != 0;
}

int write_reason(int why) {
    switch (_doserrno) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return EPIPE;
    }
    return why;
}

std::wstring utf16(const std::string &text) {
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
    std::wstring line = utf16(text + "\n");
    if (GetConsoleMode(console, &mode) && !line.empty()) {
        std::fflush(stream);
        line.insert(line.size() - 1, 1, L'\r');
        if (WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
            return true;
    }
    return false;
}

} // namespace program
