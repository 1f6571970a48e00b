// The columns of the characters a listing meets, at the edges of the
// table's runs.
#include "width.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    // Handed to columns() as a number, never decoded from UTF-8, so a row can name any point
    // directly.
    char32_t point;
    int columns;
};

// Neighbouring points pin the ends of a run: 0x36F expects 0 and 0x370 expects 1, 0x115F expects 2
// and 0x1160 expects 0, 0x3FFFD expects 2 and 0x3FFFE expects 1. A run one point too long or too
// short fails one row of its pair. The soft hyphen expects 1, unlike the zero-width space and the
// right-to-left mark, which expect 0.
const Case cases[] = {
    {"ascii", 'a', 1},
    {"latin", 0xE9, 1},
    {"soft_hyphen", 0xAD, 1},
    {"first_combining_mark", 0x300, 0},
    {"last_of_the_first_marks", 0x36F, 0},
    {"after_the_first_marks", 0x370, 1},
    {"first_hangul_initial", 0x1100, 2},
    {"last_hangul_initial", 0x115F, 2},
    {"first_hangul_vowel", 0x1160, 0},
    {"last_hangul_final", 0x11FF, 0},
    {"zero_width_space", 0x200B, 0},
    {"right_to_left_mark", 0x200F, 0},
    {"hyphen", 0x2010, 1},
    {"watch", 0x231A, 2},
    {"hourglass", 0x231B, 2},
    {"keyboard_shown_as_text", 0x2328, 1},
    {"hiragana", 0x3042, 2},
    {"combining_voiced_mark_on_kana", 0x3099, 0},
    {"first_cjk_ideograph", 0x4E00, 2},
    {"last_cjk_ideograph", 0x9FFF, 2},
    {"hangul_syllable", 0xAC00, 2},
    {"variation_selector", 0xFE0F, 0},
    {"byte_order_mark", 0xFEFF, 0},
    {"fullwidth_a", 0xFF21, 2},
    {"halfwidth_katakana", 0xFF71, 1},
    {"replacement_character", 0xFFFD, 1},
    {"linear_b", 0x10000, 1},
    {"apple", 0x1F34E, 2},
    {"grinning_face", 0x1F600, 2},
    {"rocket", 0x1F680, 2},
    {"ankle_sandal", 0x1FA70, 2},
    {"plane_two_first", 0x20000, 2},
    {"plane_three_last", 0x3FFFD, 2},
    {"plane_three_noncharacter", 0x3FFFE, 1},
    {"language_tag", 0xE0001, 0},
    {"last_variation_selector", 0xE01EF, 0},
    {"private_use", 0x10FFFD, 1},
    {"last_point", 0x10FFFF, 1},
};

class Width : public testing::TestWithParam<Case> {};

TEST_P(Width, ColumnsOfACharacter) {
    EXPECT_EQ(text::columns(GetParam().point), GetParam().columns);
}

// Each row becomes a test named after it, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Text, Width, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
