// Opening the form on POSIX systems.
#include "form_io.h"
#include "orderform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orderform {

bool Rewrite::open(std::string &why) {
    // What cannot be looked at (a folder that may not be searched) is
    // named by the open below.
    struct stat st;
    bool found = lstat(form_name, &st) == 0;
    if (found && S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        why = std::strerror(EACCES);
        return false;
    }
    // A form is read as well, to put it back after a failed write. Anything
    // else in its place is opened for writing only, to be named by what the
    // system says of it: a FIFO that nobody reads is "No such device or
    // address". O_NONBLOCK keeps that open from waiting for a reader.
    // O_NOFOLLOW refuses a link, whatever it leads to; its reason differs
    // between systems, and says "Too many levels" on Linux, so it is told
    // here. O_CREAT | O_EXCL creates nothing at a link either.
    int flags =
        (found && !S_ISREG(st.st_mode) ? O_WRONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd_ = ::open(form_name, flags | O_CREAT | O_EXCL, 0666);
    created_ = fd_ != -1;
    if (fd_ == -1 && errno == EEXIST)
        fd_ = ::open(form_name, flags);
    if (fd_ == -1) {
        why = std::strerror(errno);
        if (lstat(form_name, &st) == 0 && S_ISLNK(st.st_mode))
            why = "is a symbolic link";
        return false;
    }
    if (fstat(fd_, &st) == -1) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    // Written in place, a form with another name would change that file too.
    if (st.st_nlink > 1) {
        why = "has other links";
        return false;
    }
    return true;
}

namespace io {

// O_NONBLOCK lets the open of a FIFO return at once instead of waiting for
// the other end, to be refused below.
int open_form(std::string &why) {
    int fd = ::open(form_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) == -1)
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else
        return fd;
    ::close(fd);
    return -1;
}

long long read_next(int fd, char *bytes, std::size_t n) {
    return read(fd, bytes, n);
}

long long size(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

long long read_some(int fd, long long at, char *bytes, std::size_t n) {
    return pread(fd, bytes, n, static_cast<off_t>(at));
}

long long write_some(int fd, long long at, const char *bytes, std::size_t n) {
    return pwrite(fd, bytes, n, static_cast<off_t>(at));
}

bool cut(int fd, long long size) {
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool close(int fd) {
    return ::close(fd) == 0;
}

} // namespace io

// Values and file names are bytes here: a form without a mark is read as it is.
bool dos_text() {
    return false;
}

int dos_character(unsigned char lead, int, std::string &utf8) {
    utf8.assign(1, static_cast<char>(lead));
    return 1;
}

} // namespace orderform
