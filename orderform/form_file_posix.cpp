// Opening the form on POSIX systems.
#include "orderform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orderform {

// O_NONBLOCK lets the open of a FIFO return at once instead of waiting for
// the other end; the stream itself is then put back to blocking.
static std::FILE *stream_on(int fd, const char *mode, std::string &why) {
    int flags = fcntl(fd, F_GETFL);
    std::FILE *fp = nullptr;
    if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1)
        fp = fdopen(fd, mode);
    if (fp == nullptr) {
        why = std::strerror(errno);
        close(fd);
    }
    return fp;
}

std::FILE *open_for_reading(std::string &why) {
    int fd = open(form_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) == -1)
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else
        return stream_on(fd, "rb", why);
    close(fd);
    return nullptr;
}

std::FILE *open_for_writing(std::string &why) {
    // A form that is there but cannot be looked at is not taken for missing.
    struct stat st;
    if (stat(form_name, &st) == 0) {
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            why = std::strerror(EACCES);
            return nullptr;
        }
    } else if (errno != ENOENT) {
        why = std::strerror(errno);
        return nullptr;
    }
    int fd = open(form_name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd == -1) {
        why = std::strerror(errno);
        return nullptr;
    }
    return stream_on(fd, "wb", why);
}

// Values and file names are bytes here: a form without a mark is read as it is.
const std::string *dos_code_page() {
    return nullptr;
}

} // namespace orderform
