// One key press is one key, however many bytes the terminal sends for it.
#include "keys.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(ReadKey, TakesOneWholeKeyAndLeavesTheNext) {
    struct Case {
        std::string sent, key;
    } cases[] = {
        {"xy", "x"},
        {"\n\n", "\n"},
        {"\x1b", "\x1b"},                  // Escape alone
        {"\x1b[Ax", "\x1b[A"},             // an arrow
        {"\x1b[15~x", "\x1b[15~"},         // F5
        {"\x1b[23@x", "\x1b[23@"},         // rxvt's Ctrl-Shift-F11: @ ends a sequence too
        {"\x1bOPx", "\x1bOP"},             // F1
        {"\x1bxy", "\x1bx"},               // Alt with x
        {"\x1b\xc3\xa9x", "\x1b\xc3\xa9"}, // Alt with é
        {"\xc3\xa9x", "\xc3\xa9"},         // two-byte UTF-8
        {"\xe2\x82\xacx", "\xe2\x82\xac"},
        {"\xf0\x9f\x8d\x8ex", "\xf0\x9f\x8d\x8e"},
        {"\xf8xy", "\xf8"}, // a byte that starts no character, and a lone continuation byte
        {"\x80xy", "\x80"},
        {"", ""}, // end of input
    };
    for (const Case &c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
        close(fds[1]);
        EXPECT_EQ(dos::read_key(fds[0]), c.key) << "sent: " << c.sent;
        char rest[16];
        ssize_t n = read(fds[0], rest, sizeof rest);
        EXPECT_EQ(std::string(rest, n > 0 ? n : 0), c.sent.substr(c.key.size()))
            << "sent: " << c.sent;
        close(fds[0]);
    }
}

} // namespace
