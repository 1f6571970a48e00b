#include "orderform.h"

#include <cstring>

namespace orderform {

const char *const template_lines[template_size] = {
    "******************************", //
    "**Amber Field Quiet Tally Desk", //
    "******************************", //
    "EZ/TR                         ", //
    "                              ", //
    "                              ", //
    "                              ", //
    "******************************", //
};

int Reader::get() {
    while (!ended_) {
        int c = std::fgetc(fp_);
        if (c == EOF || c == 26) // a read error ends the form as well
            ended_ = true;
        else if (c != '\r')
            return c;
    }
    return EOF;
}

bool read_line(Reader &reader, Buffer &buf) {
    int stored = 0;
    while (stored < readlimit - 1) {
        int c = reader.get();
        if (c == EOF)
            break;
        buf[stored++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (stored == 0)
        return false;
    buf[stored] = '\0';
    return true;
}

int placenl(const Buffer &buf) {
    const void *nl = std::memchr(buf, '\n', bufsize);
    return nl == nullptr ? bufsize : static_cast<int>(static_cast<const char *>(nl) - buf);
}

// A newline that a read left in the buffer (or one behind the terminator)
// becomes the terminator.
static void cut_newline(Buffer &buf) {
    int at = placenl(buf);
    if (at < bufsize)
        buf[at] = '\0';
}

bool field_read(Reader &reader, Buffer &buf) {
    bool found = read_line(reader, buf);
    cut_newline(buf);
    return found;
}

bool header_skip(Reader &reader, Buffer &buf, Buffer &cmd) {
    do {
        if (!read_line(reader, buf))
            return false;
    } while (buf[0] == '*');
    std::strcpy(cmd, buf);
    cut_newline(cmd);
    return true;
}

Operation operation(const Buffer &cmd) {
    if (std::strncmp(cmd, "EZ", 2) == 0)
        return Operation::ez;
    if (std::strncmp(cmd, "TR", 2) == 0)
        return Operation::tr;
    return Operation::none;
}

} // namespace orderform
