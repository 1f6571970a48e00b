// Writing the form anew in place, all or nothing.
#include "form_io.h"
#include "orderform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orderform {

namespace {

// Reads or writes all `n` bytes from the start of the file with `step`.
// `done` counts those that went through, also when a step fails part way (a
// disk that fills, a file size limit). A step that moves nothing (a form
// that another program cut short meanwhile) is an I/O error.
template <typename Bytes, typename Step>
bool all(Step step, int fd, Bytes bytes, std::size_t n, std::size_t &done) {
    while (done < n) {
        long long moved = step(fd, static_cast<long long>(done), bytes + done, n - done);
        if (moved == 0)
            errno = EIO;
        if (moved <= 0)
            return false;
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

} // namespace

Rewrite::~Rewrite() {
    if (fd_ != -1)
        io::close(fd_);
}

// Only the bytes that the text may overwrite are kept aside: the rest of a
// longer form is cut off once the text is all there, so that a form of any
// size can be put back from at most the text's length.
bool Rewrite::replace(const std::string &text, std::string &why) {
    long long size = io::size(fd_);
    std::string kept;
    std::size_t done = 0, written = 0;
    bool kept_aside = size >= 0;
    if (kept_aside) {
        kept.resize(static_cast<std::size_t>(std::min<long long>(size, text.size())));
        kept_aside = all(io::read_some, fd_, &kept[0], kept.size(), done);
    }
    if (kept_aside && all(io::write_some, fd_, text.data(), text.size(), written) &&
        io::cut(fd_, static_cast<long long>(text.size()))) {
        bool closed = io::close(fd_);
        fd_ = -1;
        if (closed)
            return true;
    }
    why = std::strerror(errno);
    if (created_)
        remove_created(why);
    else if (kept_aside && fd_ != -1)
        put_back(kept, size, static_cast<long long>(written), why);
    return false;
}

// What failed is in `why` already; a put-back that fails as well is added.
void Rewrite::put_back(const std::string &kept, long long size, long long written,
                       std::string &why) {
    std::size_t done = 0;
    auto overwritten = static_cast<std::size_t>(std::min<long long>(kept.size(), written));
    // Cut only where the form grew: Wine refuses even a cut to the length a
    // file already has when the disk is full.
    if (!all(io::write_some, fd_, kept.data(), overwritten, done) ||
        (written > size && !io::cut(fd_, size)))
        why += std::string("; the form could not be put back: ") + std::strerror(errno);
}

void Rewrite::remove_created(std::string &why) {
    if (fd_ != -1)
        io::close(fd_); // Windows removes no file that is still open
    fd_ = -1;
    if (std::remove(form_name) != 0)
        why += std::string("; the new form could not be removed: ") + std::strerror(errno);
}

} // namespace orderform
