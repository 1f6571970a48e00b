// Every edge of UTF-8: the first and last character of each length, the
// overlong forms, the surrogates, the points past U+10FFFF, the sequences
// cut short or broken by a byte that does not continue them.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The value lies past U+10FFFF, so no valid character can decode to it. A row that expects it
// therefore checks that decode() left `point` untouched.
constexpr char32_t none = 0xFFFFFFFF; // what `point` holds when nothing decodes

// One input with both results of decode(). In the table a length of 0 goes with `none`, and every
// other length with a real code point.
struct DecodeCase {
    const char *name;
    // A std::string, so that a row can hold a NUL. Such rows pass the length as well: from the
    // bare literal, "four_then_nul" would stop at its NUL and become a three-byte, cut-short case.
    std::string bytes;
    // Bytes consumed, which may be fewer than the row holds: "ab" gives 1.
    std::size_t length;
    char32_t point;
};

// Take "euro", E2 82 AC: the lead keeps 0xE2 & 0x0F = 2, the second byte makes (2 << 6) | 0x02 =
// 0x82, the third (0x82 << 6) | 0x2C = 0x20AC. In a new row, mind that a \x escape swallows every
// hex digit after it. The letters that follow one here, such as the x in "\xC3\xA9x", are not hex
// digits; an a to f would need a split literal.
const DecodeCase decode_cases[] = {
    {"empty", "", 0, none},
    {"nul", std::string(1, '\0'), 1, 0x00},
    {"ascii", "a", 1, 'a'},
    {"last_of_one", "\x7F", 1, 0x7F},
    {"only_the_first_is_read", "ab", 1, 'a'},
    {"first_continuation", "\x80", 0, none},
    {"last_continuation", "\xBF", 0, none},
    {"overlong_nul_of_two", std::string("\xC0\x80", 2), 0, none},
    {"overlong_last_of_two", "\xC1\xBF", 0, none},
    {"first_of_two", "\xC2\x80", 2, 0x80},
    {"two_of_a_longer_text", "\xC3\xA9x", 2, 0xE9},
    {"last_of_two", "\xDF\xBF", 2, 0x7FF},
    {"overlong_nul_of_three", "\xE0\x80\x80", 0, none},
    {"overlong_last_of_three", "\xE0\x9F\xBF", 0, none},
    {"first_of_three", "\xE0\xA0\x80", 3, 0x800},
    {"euro", "\xE2\x82\xAC", 3, 0x20AC},
    {"last_before_the_surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
    {"first_surrogate", "\xED\xA0\x80", 0, none},
    {"last_high_surrogate", "\xED\xAF\xBF", 0, none},
    {"last_surrogate", "\xED\xBF\xBF", 0, none},
    {"first_after_the_surrogates", "\xEE\x80\x80", 3, 0xE000},
    {"byte_order_mark", "\xEF\xBB\xBF", 3, 0xFEFF},
    {"last_of_three", "\xEF\xBF\xBF", 3, 0xFFFF},
    {"overlong_nul_of_four", "\xF0\x80\x80\x80", 0, none},
    {"overlong_last_of_four", "\xF0\x8F\xBF\xBF", 0, none},
    {"first_of_four", "\xF0\x90\x80\x80", 4, 0x10000},
    {"emoji", "\xF0\x9F\x98\x80", 4, 0x1F600},
    {"last_of_four", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    {"first_past_10ffff", "\xF4\x90\x80\x80", 0, none},
    {"lead_f5", "\xF5\x80\x80\x80", 0, none},
    {"lead_f7", "\xF7\xBF\xBF\xBF", 0, none},
    {"five_bytes", "\xF8\x88\x80\x80\x80", 0, none},
    {"six_bytes", "\xFC\x84\x80\x80\x80\x80", 0, none},
    {"byte_fe", "\xFE", 0, none},
    {"byte_ff", "\xFF", 0, none},
    {"two_cut_short", "\xC3", 0, none},
    {"three_cut_short_by_one", "\xE2\x82", 0, none},
    {"three_cut_short_by_two", "\xE2", 0, none},
    {"four_cut_short_by_one", "\xF0\x9F\x98", 0, none},
    {"two_then_ascii", "\xC3(", 0, none},
    {"three_then_ascii_second", "\xE2(\xAC", 0, none},
    {"three_then_ascii_third", "\xE2\x82(", 0, none},
    {"four_then_ascii_fourth", "\xF0\x9F\x98(", 0, none},
    {"two_then_a_lead", "\xC3\xC3\xA9", 0, none},
    {"four_then_nul", std::string("\xF0\x9F\x98\0", 4), 0, none},
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, TheCharacterAtTheStart) {
    // Set beforehand because decode() writes `point` only on success; a rejected row then compares
    // a known value, not an uninitialized one.
    char32_t point = none;
    EXPECT_EQ(text::decode(GetParam().bytes, point), GetParam().length);
    // EXPECT rather than ASSERT above lets this run after a wrong length too, so a failing row
    // reports both results.
    EXPECT_EQ(point, GetParam().point);
}

// GoogleTest accepts only letters, digits and underscores in these names, and no two alike within
// a suite, so each row's `name` must keep to that.
INSTANTIATE_TEST_SUITE_P(Utf8, Decode, testing::ValuesIn(decode_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// What a lead byte announces, before the bytes after it are seen.
struct LeadCase {
    // Unsigned, so that bytes from 0x80 up stay positive; byte_name() shifts this value to index
    // its digits.
    unsigned char byte;
    int announced;
};

// Both sides of each change in the high bits. 0xC0 and 0xF7 expect 2 and 4 although decode()
// rejects them, since only the bit pattern counts here; 0xF8 & 0xF8 is 0xF8, not 0xF0, so it falls
// through to 1. A byte listed twice would give two tests the same name.
const LeadCase lead_cases[] = {
    {0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xC2, 2}, {0xDF, 2},
    {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF7, 4}, {0xF8, 1}, {0xFF, 1},
};

class Lead : public testing::TestWithParam<LeadCase> {};

TEST_P(Lead, AnnouncesItsLength) {
    EXPECT_EQ(text::announced(GetParam().byte), GetParam().announced);
}

// Each row named by its byte: byte_c0 and so on.
std::string byte_name(const testing::TestParamInfo<LeadCase> &info) {
    // The high four bits pick the first digit and the low four the second: 0xC2 gives digits[12]
    // and digits[2], so "byte_c2".
    const char digits[] = "0123456789abcdef";
    return std::string("byte_") + digits[info.param.byte >> 4] + digits[info.param.byte & 0xF];
}

INSTANTIATE_TEST_SUITE_P(Utf8, Lead, testing::ValuesIn(lead_cases), byte_name);

// Each valid character one, each byte of an invalid sequence one.
struct CountCase {
    const char *name;
    std::string bytes;
    std::size_t characters;
};

// In "broken_then_whole", E2 82 fails at the parenthesis, so characters() steps one byte past E2,
// then one past the stray 82; the parenthesis and the whole E2 82 AC add one each, making 4.
// Stepping by the announced length instead would swallow the parenthesis.
const CountCase count_cases[] = {
    {"empty", "", 0},
    {"ascii", "abc", 3},
    {"accented", "caf\xC3\xA9", 4},
    {"japanese", "\xE6\x97\xA5\xE6\x9C\xAC", 2},
    {"two_emoji", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2},
    {"overlong_of_two_a_character_a_byte", std::string("\xC0\x80", 2), 2},
    {"overlong_of_three", "\xE0\x80\x80", 3},
    {"surrogate", "\xED\xA0\x80", 3},
    {"past_10ffff", "\xF4\x90\x80\x80", 4},
    {"cut_short_by_the_end", "\xF0\x9F\x98", 3},
    {"cut_short_after_a_letter", "a\xC3", 2},
    {"lead_then_a_whole_character", "\xC3\xC3\xA9", 2},
    {"stray_continuations_around_one", "\x80\xC3\xA9\x80", 3},
    {"broken_then_whole", "\xE2\x82(\xE2\x82\xAC", 4},
};

class Count : public testing::TestWithParam<CountCase> {};

TEST_P(Count, CharactersOfText) {
    EXPECT_EQ(text::characters(GetParam().bytes), GetParam().characters);
}

// Names such as "empty" may recur from the decode rows, because the fixture's name keeps the
// suites apart.
INSTANTIATE_TEST_SUITE_P(Utf8, Count, testing::ValuesIn(count_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
