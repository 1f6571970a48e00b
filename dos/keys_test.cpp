// One key press is one key, however many bytes the terminal sends for it.
#include "keys.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

struct Case {
    const char *name;
    std::string sent, key;
};

// Most cases send a spare character after the key, so that reading too far shows. In f5, 1 and 5
// lie below 0x40 and are parameters, and the tilde, 0x7e, ends the key before the x.
const Case cases[] = {
    {"letter", "xy", "x"},
    {"line_feed", "\n\n", "\n"},
    {"escape_alone", "\x1b", "\x1b"},
    {"arrow", "\x1b[Ax", "\x1b[A"},
    {"f5", "\x1b[15~x", "\x1b[15~"},
    {"rxvt_ctrl_shift_f11_ends_at_its_at_sign", "\x1b[23@x", "\x1b[23@"},
    {"f1", "\x1bOPx", "\x1bOP"},
    {"alt_with_x", "\x1bxy", "\x1bx"},
    {"alt_with_e_acute", "\x1b\xc3\xa9x", "\x1b\xc3\xa9"},
    {"utf8_of_two_bytes", "\xc3\xa9x", "\xc3\xa9"},
    {"utf8_of_three_bytes", "\xe2\x82\xacx", "\xe2\x82\xac"},
    {"utf8_of_four_bytes", "\xf0\x9f\x8d\x8ex", "\xf0\x9f\x8d\x8e"},
    {"byte_that_starts_no_character", "\xf8xy", "\xf8"},
    {"lone_continuation_byte", "\x80xy", "\x80"},
    {"end_of_input", "", ""},
};

class ReadKey : public testing::TestWithParam<Case> {};

TEST_P(ReadKey, TakesOneWholeKeyAndLeavesTheNext) {
    const Case &c = GetParam();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    // With the write end closed, an emptied pipe gives end of input; left open, the empty case and
    // the read of the rest below would wait forever.
    close(fds[1]);
    EXPECT_EQ(dos::read_key(fds[0]), c.key);
    char rest[16];
    ssize_t n = read(fds[0], rest, sizeof rest);
    // The arrow case sends four bytes and its key takes three, so one x must be left.
    EXPECT_EQ(std::string(rest, n > 0 ? n : 0), c.sent.substr(c.key.size()));
    close(fds[0]);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadKey, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
