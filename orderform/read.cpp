// Reading the form whole, before any of it is used.
#include "form_io.h"
#include "orderform.h"

#include <cerrno>
#include <cstring>

namespace orderform {

namespace {

const char *const too_large = "over 2 MiB, too large for an order form";

} // namespace

static_assert(form_limit == 2LL << 20, "too_large names the limit");

bool read_form(std::string &bytes, std::string &why) {
    bytes.clear();
    int fd = io::open_form(why);
    if (fd == -1)
        return false;
    // The size told is only a start: a file of the system's own can say 0
    // and hold more, and a form can grow while it is read.
    long long size = io::size(fd);
    bool read = size <= form_limit;
    if (!read)
        why = too_large;
    else if (size > 0)
        bytes.reserve(static_cast<std::size_t>(size));
    // A page at a time: the stack is probed page by page as a frame grows
    // (-fstack-clash-protection), so that a larger buffer here would be
    // resident whole for a form of 256 bytes.
    char chunk[4096];
    while (read) {
        errno = 0;
        long long got = io::read_next(fd, chunk, sizeof chunk);
        if (got < 0) {
            why = std::strerror(errno != 0 ? errno : EIO);
            read = false;
        } else if (got == 0) {
            break;
        } else if (static_cast<long long>(bytes.size()) + got > form_limit) {
            why = too_large;
            read = false;
        } else {
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
    }
    io::close(fd); // a form only read has nothing left to lose
    if (!read)
        bytes.clear();
    return read;
}

} // namespace orderform
