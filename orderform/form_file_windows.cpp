// Opening the form on Windows. Both streams are binary: the reader applies the
// DOS-text rules itself and the maker writes its CR LF explicitly, so the
// bytes are the same as on every other system.
#include "orderform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace orderform {

static std::string reason(int err) {
    return std::strerror(err);
}

// The C runtime reports a directory as access denied; say what it is.
static bool is_directory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static std::FILE *stream_on(int fd, const char *mode, std::string &why) {
    std::FILE *fp = _fdopen(fd, mode);
    if (fp == nullptr) {
        why = reason(errno);
        _close(fd);
    }
    return fp;
}

std::FILE *open_for_reading(std::string &why) {
    DWORD attributes = GetFileAttributesA(form_name);
    if (is_directory(attributes)) {
        why = reason(EISDIR);
        return nullptr;
    }
    // The runner keeps the form open while "del odrform.txt" runs, as on DOS;
    // without FILE_SHARE_DELETE cmd.exe would meet a sharing violation there.
    HANDLE handle =
        CreateFileA(form_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        why = reason(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES);
        return nullptr;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        why = "not a regular file";
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        why = reason(errno);
        CloseHandle(handle);
        return nullptr;
    }
    return stream_on(fd, "rb", why);
}

std::FILE *open_for_writing(std::string &why) {
    DWORD attributes = GetFileAttributesA(form_name);
    if (is_directory(attributes)) {
        why = reason(EISDIR);
        return nullptr;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        why = reason(EACCES);
        return nullptr;
    }
    // Opened without truncation and then cut to length zero: truncating on
    // open would replace the file's attributes (and refuse a hidden file),
    // while the form keeps them.
    int fd = _open(form_name, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd == -1) {
        why = reason(errno);
        return nullptr;
    }
    if (_chsize(fd, 0) != 0) {
        why = reason(errno);
        _close(fd);
        return nullptr;
    }
    return stream_on(fd, "wb", why);
}

} // namespace orderform
