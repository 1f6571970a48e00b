#include "keys.h"
#include "utf8.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace dos {

bool read_byte(int fd, unsigned char &byte) {
    for (;;) {
        ssize_t n = read(fd, &byte, 1);
        if (n == 1)
            return true;
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        if (errno != EINTR) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, -1) == -1 && errno != EINTR)
                return false;
        }
    }
}

namespace {

// Only bytes that are already there belong to the key: a terminal sends a
// key's bytes in one go, and a lone Escape must not wait for more.
bool next_byte(int fd, unsigned char &byte) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&waiting, 1, 0)) == -1 && errno == EINTR) {
    }
    return ready == 1 && (waiting.revents & POLLIN) != 0 && read_byte(fd, byte);
}

} // namespace

std::string read_key(int fd) {
    unsigned char byte;
    if (!read_byte(fd, byte))
        return "";
    std::string key(1, static_cast<char>(byte));

    if (byte == 0x1b) {
        if (!next_byte(fd, byte))
            return key;
        key += static_cast<char>(byte);
        if (byte == 'O' && next_byte(fd, byte)) {
            key += static_cast<char>(byte);
        } else if (byte == '[') {
            // Parameters and intermediates, then one final byte.
            while (key.size() < 32 && next_byte(fd, byte)) {
                key += static_cast<char>(byte);
                if (byte >= 0x40 && byte <= 0x7e)
                    break;
            }
        }
        // Alt with a letter beyond ASCII is Escape and the letter's UTF-8,
        // which the lines below take whole; a sequence ends in ASCII.
    }

    int more = text::announced(byte) - 1;
    while (more-- > 0 && next_byte(fd, byte))
        key += static_cast<char>(byte);
    return key;
}

} // namespace dos
