/*
 * Moves text between files and vectors of lines through C stdio. Both functions report a failure
 * by returning false with errno's text in `why`, and both close the stream once it has been
 * opened. Reading appends to `lines`, so what the caller had there stays, as do the lines read
 * before an error.
 */
#include "textfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace textfile {

bool read_lines(const std::string &path, std::vector<std::string> &lines, std::string &why) {
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    std::string line;
    bool pending = false; // a last line without its newline still counts
    int c;
    while ((c = std::getc(in)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            line.clear();
            pending = false;
        } else {
            line += static_cast<char>(c);
            pending = true;
        }
    }
    bool failed = std::ferror(in) != 0;
    // Saved before fclose, which may change errno.
    int err = errno;
    std::fclose(in);
    if (failed) {
        why = std::strerror(err);
        return false;
    }
    if (pending) {
        // pending means at least one byte was added, so back() has a character to look at.
        if (line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

bool write_lines(const std::string &path, const std::vector<std::string> &lines, std::string &why) {
    std::FILE *out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    for (const std::string &line : lines) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
    }
    bool failed = std::ferror(out) != 0;
    int err = errno;
    // Buffered text may be written out only by fclose, so a full disk can first show here; an
    // earlier error keeps its own errno.
    if (std::fclose(out) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    if (failed)
        why = std::strerror(err);
    return !failed;
}

} // namespace textfile
