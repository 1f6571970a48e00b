// Opening the form on Windows. The runner reads its bytes as they are, as the
// reader applies the DOS-text rules itself, so that they are the same as on
// every other system; sheetnew writes it through a descriptor.
#include "form_io.h"
#include "orderform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <windows.h>

namespace orderform {

namespace {

// The C runtime reports a directory as access denied; say what it is.
bool is_directory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Wine shows a symbolic link of the Unix side to programs as the file it
// leads to, and Windows follows a link on opening; where the opened file
// really is tells both. Compared with the folder's own place, also resolved,
// so that a folder reached through a link is still this folder. True when
// it cannot be told.
bool lies_in_this_folder(HANDLE form) {
    HANDLE here = CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (here == INVALID_HANDLE_VALUE)
        return true;
    const DWORD room = 32768;
    std::wstring folder(room, L'\0'), file(room, L'\0');
    DWORD n = GetFinalPathNameByHandleW(here, &folder[0], room, FILE_NAME_NORMALIZED);
    CloseHandle(here);
    DWORD m = GetFinalPathNameByHandleW(form, &file[0], room, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= room || m == 0 || m >= room)
        return true;
    folder.resize(n);
    if (folder.back() != L'\\') // a drive's root ends in one already
        folder += L'\\';
    folder.append(form_name, form_name + std::strlen(form_name)); // ASCII
    return CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), file.c_str(),
                                static_cast<int>(m), TRUE) == CSTR_EQUAL;
}

} // namespace

bool Rewrite::open(std::string &why) {
    DWORD attributes = GetFileAttributesA(form_name);
    if (is_directory(attributes)) {
        why = std::strerror(EISDIR);
        return false;
    }
    // A symbolic link or a junction leads elsewhere, and is never followed.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        why = "is a symbolic link";
        return false;
    }
    // Wine shows a link of the Unix side as the file it leads to, attributes
    // and all: where that file lies is told by a handle that asks for no
    // access, before any open for writing, which the file's own read-only
    // bit would refuse first for any user but root.
    HANDLE look = CreateFileA(form_name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (look != INVALID_HANDLE_VALUE) {
        bool elsewhere = GetFileType(look) == FILE_TYPE_DISK && !lies_in_this_folder(look);
        CloseHandle(look);
        if (elsewhere) {
            why = "is a symbolic link";
            return false;
        }
    }
    // Never opened with truncation, which would replace the form's attributes
    // (and refuse a hidden file); it is read as well, to be put back after a
    // failed write. Windows refuses a read-only form here; Wine lets root
    // open one, which the attributes below tell.
    fd_ = _open(form_name, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    created_ = fd_ != -1;
    if (fd_ == -1 && errno == EEXIST)
        fd_ = _open(form_name, _O_RDWR | _O_BINARY);
    if (fd_ == -1) {
        why = std::strerror(errno);
        return false;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        why = "not a regular file";
        return false;
    }
    // Looked at again on the handle that writes, as the name may have been
    // replaced since. A form with another name would change that file too.
    BY_HANDLE_FILE_INFORMATION info = {};
    GetFileInformationByHandle(handle, &info);
    if (!lies_in_this_folder(handle))
        why = "is a symbolic link";
    else if (info.nNumberOfLinks > 1)
        why = "has other links";
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        why = std::strerror(EACCES);
    else
        return true;
    if (created_)
        remove_created(why); // where the link led
    return false;
}

namespace io {

// The form is read whole and closed before its del runs, so that cmd.exe
// deletes it at once (Windows keeps the name of a file that is still open
// until its last handle goes, under Wine, on FAT and on older Windows);
// FILE_SHARE_DELETE all the same, for a del that another program runs.
int open_form(std::string &why) {
    DWORD attributes = GetFileAttributesA(form_name);
    if (is_directory(attributes)) {
        why = std::strerror(EISDIR);
        return -1;
    }
    HANDLE handle =
        CreateFileA(form_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        why = std::strerror(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                                       : EACCES);
        return -1;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        why = "not a regular file";
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        why = std::strerror(errno);
        CloseHandle(handle);
    }
    return fd;
}

// ReadFile itself, so that a disk that fails is an I/O error: the C runtime
// maps most of its errors to EACCES or EINVAL.
long long read_next(int fd, char *bytes, std::size_t n) {
    DWORD got;
    if (ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), bytes, static_cast<DWORD>(n), &got,
                 nullptr))
        return got;
    DWORD err = GetLastError();
    errno = err == ERROR_ACCESS_DENIED || err == ERROR_LOCK_VIOLATION ? EACCES : EIO;
    return -1;
}

long long size(int fd) {
    return _filelengthi64(fd);
}

long long read_some(int fd, long long at, char *bytes, std::size_t n) {
    return _lseeki64(fd, at, SEEK_SET) == -1 ? -1 : _read(fd, bytes, static_cast<unsigned>(n));
}

long long write_some(int fd, long long at, const char *bytes, std::size_t n) {
    return _lseeki64(fd, at, SEEK_SET) == -1 ? -1 : _write(fd, bytes, static_cast<unsigned>(n));
}

bool cut(int fd, long long size) {
    errno_t err = _chsize_s(fd, size);
    errno = err;
    return err == 0;
}

bool close(int fd) {
    return _close(fd) == 0;
}

} // namespace io

namespace {

// The OEM code page of the system's locale, which DOS programs wrote in.
// GetOEMCP does not tell it to a program whose code page is UTF-8: it then
// answers 65001. A locale without one (Unicode only) gets DOS's own, 437.
UINT oem_code_page() {
    DWORD cp = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&cp), sizeof cp / sizeof(WCHAR)) == 0 ||
        cp == CP_UTF8 || cp <= CP_MACCP || !IsValidCodePage(cp))
        cp = 437;
    return cp;
}

} // namespace

bool dos_text() {
    return true;
}

namespace {

std::string utf8_of(const wchar_t *wide, int n) {
    char utf8[8];
    int m =
        n > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr) : 0;
    return m > 0 ? std::string(utf8, m) : "\xEF\xBF\xBD"; // U+FFFD
}

} // namespace

// A double-byte code page (932, 936, 949, 950) holds most of its letters in
// a lead byte and a trail byte, which only make a letter together.
int dos_character(unsigned char lead, int trail, std::string &utf8) {
    static const UINT cp = oem_code_page();
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    wchar_t wide[2];
    if (!IsDBCSLeadByteEx(cp, lead)) {
        utf8 = utf8_of(wide, MultiByteToWideChar(cp, 0, bytes, 1, wide, 2));
        return 1;
    }
    int n = trail == EOF ? 0 : MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, 2, wide, 2);
    utf8 = utf8_of(wide, n);
    return n > 0 ? 2 : 1;
}

} // namespace orderform
