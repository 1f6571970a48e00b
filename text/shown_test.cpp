// What a terminal is shown of a value: every edge of the characters hidden
// (the first and last of each range, and the neighbours just outside), the
// bytes that are part of no character, and the letters that show as they are.
#include "shown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Row {
    // Becomes part of the test's name, so it must be unique in the table and hold only ASCII
    // letters, digits and underscores.
    const char *what;
    std::string bytes, shown;
    // Neither a byte nor a character count: the three characters of "japanese" are nine bytes and
    // take 6 columns, while the zero width space adds none.
    int columns; // that the shown text takes
};

const Row rows[] = {
    {"empty", "", "", 0},
    {"plain_ascii", "ref data.txt apple", "ref data.txt apple", 18},
    {"nul", std::string("a\0z", 3), "a?z", 3},
    {"backspaces", "secret\b\b\b\b\b\bsample", "secret??????sample", 18},
    {"escape_of_a_hidden_word", "\x1B[8m/etc/shadow\x1B[0m", "?[8m/etc/shadow?[0m", 19},
    {"tab", "a\tz", "a?z", 3},
    {"carriage_return", "over\rwrite", "over?write", 10},
    {"line_feed", "a\nz", "a?z", 3},
    {"last_c0", "a\x1Fz", "a?z", 3},
    {"space_and_tilde_print", " ~", " ~", 2},
    {"delete", "a\x7Fz", "a?z", 3},
    {"first_c1", "a\xC2\x80z", "a?z", 3},
    {"c1_csi", "\xC2\x9B\x32J", "?2J", 3},
    {"last_c1", "a\xC2\x9Fz", "a?z", 3},
    {"no_break_space_prints", "a\xC2\xA0z", "a\xC2\xA0z", 3},
    {"raw_8_bit_csi", "\x9B\x32J", "?2J", 3},
    {"not_utf8", "\xFF\xFE", "??", 2},
    {"cut_short", "caf\xC3", "caf?", 4},
    {"overlong", "\xC0\xAF", "??", 2},
    {"surrogate", "\xED\xA0\x80", "???", 3},
    {"before_the_line_separator", "a\xE2\x80\xA7z", "a\xE2\x80\xA7z", 3},
    {"line_separator", "a\xE2\x80\xA8z", "a?z", 3},
    {"paragraph_separator", "a\xE2\x80\xA9z", "a?z", 3},
    {"left_to_right_embedding", "a\xE2\x80\xAAz", "a?z", 3},
    {"right_to_left_override", "evil\xE2\x80\xAEtxt.exe", "evil?txt.exe", 12},
    {"after_the_overrides", "a\xE2\x80\xAFz", "a\xE2\x80\xAFz", 3},
    {"before_the_isolates", "a\xE2\x81\xA4z", "a\xE2\x81\xA4z", 2},
    {"left_to_right_isolate", "a\xE2\x81\xA6z", "a?z", 3},
    {"pop_directional_isolate", "a\xE2\x81\xA9z", "a?z", 3},
    {"after_the_isolates", "a\xE2\x81\xAAz", "a\xE2\x81\xAAz", 2},
    {"zero_width_space_shows", "a\xE2\x80\x8Bz", "a\xE2\x80\x8Bz", 2},
    {"japanese", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF", 6},
    {"emoji", "\xF0\x9F\x9A\x80", "\xF0\x9F\x9A\x80", 2},
};

class Shown : public testing::TestWithParam<Row> {};

TEST_P(Shown, AsATerminalIsShownIt) {
    const Row &row = GetParam();
    EXPECT_EQ(text::shown(row.bytes), row.shown);
    // shown drops the widths, so each_shown is also called directly, to add them up and to see
    // that its pieces join to the same text.
    std::string each;
    int columns = 0;
    text::each_shown(row.bytes, [&](std::string_view character, int width) {
        each += character;
        columns += width;
    });
    EXPECT_EQ(each, row.shown);
    EXPECT_EQ(columns, row.columns);
}

INSTANTIATE_TEST_SUITE_P(Text, Shown, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row> &info) { return info.param.what; });

} // namespace
