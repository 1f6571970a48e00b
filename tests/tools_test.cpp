// The stand-in outside tools, each run as a real process in a scratch directory.
#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::Result;
using testsupport::Scratch;

namespace {

Result tool(const Scratch &dir, const std::string &name, const std::vector<std::string> &args) {
    return testsupport::run({std::string(TOOLS_DIR) + "/" + name, args, dir.path(), "", {}, 10});
}

// A DOS text file: CR LF line ends, and a last line without one.
const std::string sample = "An apple a day\r\nPears are late\r\napple and apple again\r\n"
                           "APPLE in capitals\r\nthe last apple";

TEST(Ref, KeepsTheLinesHoldingTheKeywordInTempTxt) {
    Scratch dir;
    dir.write("data.txt", sample);
    Result r = tool(dir, "ref", {"data.txt", "apple"});
    EXPECT_EQ(r.out, "ref: 3 line(s) written to temp.txt\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("temp.txt"), "An apple a day\napple and apple again\nthe last apple\n");
    EXPECT_EQ(dir.read("data.txt"), sample);

    // Its own result as its input, and a keyword with a blank in it.
    r = tool(dir, "ref", {"temp.txt", "apple again"});
    // Input and output are the same file here, so this holds only if ref has read its input before
    // it truncates temp.txt.
    EXPECT_EQ(r.out, "ref: 1 line(s) written to temp.txt\n");
    EXPECT_EQ(dir.read("temp.txt"), "apple and apple again\n");

    // No match is still a result: temp.txt is rewritten empty, so the line from the run before
    // does not linger.
    r = tool(dir, "ref", {"data.txt", "plum"});
    EXPECT_EQ(r.out, "ref: 0 line(s) written to temp.txt\n");
    EXPECT_EQ(dir.read("temp.txt"), "");
}

TEST(Ez, ShowsTheLinesWithTheKeywordMarked) {
    Scratch dir;
    dir.write("temp.txt", sample);
    Result r = tool(dir, "ez", {"temp.txt", "apple"});
    EXPECT_EQ(r.out, "An [apple] a day\n[apple] and [apple] again\nthe last [apple]\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The marked lines go to standard output alone; ez leaves no file of its own.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"temp.txt"});

    // The keyword is matched inside words too, and the PP of APPLE stays unmatched.
    r = tool(dir, "ez", {"temp.txt", "pp"});
    EXPECT_EQ(r.out, "An a[pp]le a day\na[pp]le and a[pp]le again\nthe last a[pp]le\n");
}

// Unlike ref, tr keeps the lines without a match, so its count is all 5 lines of the sample.
TEST(Tr, WritesTheLinesWithOldReplacedToResultTxt) {
    Scratch dir;
    dir.write("temp.txt", sample);
    Result r = tool(dir, "tr", {"temp.txt", "apple", "pear"});
    EXPECT_EQ(r.out, "tr: 5 line(s) written to result.txt\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("result.txt"), "An pear a day\nPears are late\npear and pear again\n"
                                      "APPLE in capitals\nthe last pear\n");
    EXPECT_EQ(dir.read("temp.txt"), sample);

    // A NEW that holds OLD is not replaced again; an empty NEW deletes.
    dir.write("temp.txt", "aXa\n");
    // The search goes on after the inserted text: each "a" of aXa becomes "aa" once, giving aaXaa.
    // Rescanning the replacement would find a new "a" every time and not end.
    tool(dir, "tr", {"temp.txt", "a", "aa"});
    EXPECT_EQ(dir.read("result.txt"), "aaXaa\n");
    tool(dir, "tr", {"temp.txt", "a", ""});
    EXPECT_EQ(dir.read("result.txt"), "X\n");
}

// age is how far back temp.txt is dated before the run. Without temp_present, age and swept have
// no effect on the test.
struct SweepCase {
    const char *name;
    std::string minutes;
    bool temp_present;
    std::chrono::minutes age;
    std::string out;
    bool swept;
};

using std::chrono::hours;
using std::chrono::minutes;

// A file is kept while its age is below the limit, so a limit of 0 sweeps even one just made. A
// missing temp.txt is no error: nothing is printed and the status is 0.
const SweepCase sweep_cases[] = {
    {"two_hours_old", "30", true, hours(2), "cleanup: removed stale temp.txt\n", true},
    {"thirty_one_minutes_old", "30", true, minutes(31), "cleanup: removed stale temp.txt\n", true},
    {"just_made", "30", true, minutes(0),
     "cleanup: temp.txt is less than 30 minutes old, left in place\n", false},
    {"younger_than_twenty_minutes", "20", true, minutes(10),
     "cleanup: temp.txt is less than 20 minutes old, left in place\n", false},
    {"any_age_for_zero_minutes", "0", true, minutes(0), "cleanup: removed stale temp.txt\n", true},
    {"no_temp_txt", "30", false, {}, "", false},
};

class Cleanup : public testing::TestWithParam<SweepCase> {};

TEST_P(Cleanup, SweepsAStaleTempTxtAndNothingElse) {
    const SweepCase &c = GetParam();
    Scratch dir;
    dir.write("odrform.txt", "form");
    dir.write("result.txt", "result");
    // Shares its first eight characters with temp.txt, so a sweep by prefix would take it and fail
    // the test.
    dir.write("temp.txt.bak", "backup");
    if (c.temp_present) {
        dir.write("temp.txt", "stale");
        // Backdating the file stands in for waiting out the age.
        fs::last_write_time(dir.file("temp.txt"), fs::file_time_type::clock::now() - c.age);
    }
    Result r = tool(dir, "cleanup", {c.minutes});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The list is compared in order, so temp.txt, when kept, goes in at index 2, ahead of
    // temp.txt.bak.
    std::vector<std::string> left = {"odrform.txt", "result.txt", "temp.txt.bak"};
    if (c.temp_present && !c.swept)
        left.insert(left.begin() + 2, "temp.txt");
    EXPECT_EQ(dir.list(), left);
}

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, Cleanup, testing::ValuesIn(sweep_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadCase {
    const char *name;
    std::string tool;
    std::vector<std::string> args;
    std::string err;
    int status;
};

// Status 2 means the arguments themselves are wrong; status 1 means they are well formed but the
// named file cannot be read.
const BadCase bad_cases[] = {
    {"cleanup_without_minutes", "cleanup", {}, "usage: cleanup MINUTES\n", 2},
    {"cleanup_with_two", "cleanup", {"30", "40"}, "usage: cleanup MINUTES\n", 2},
    {"cleanup_of_a_word", "cleanup", {"thirty"}, "cleanup: not a number of minutes: thirty\n", 2},
    {"cleanup_of_a_negative", "cleanup", {"-5"}, "cleanup: not a number of minutes: -5\n", 2},
    {"cleanup_of_nothing", "cleanup", {""}, "cleanup: not a number of minutes: \n", 2},
    {"ref_without_arguments",
     "ref",
     {},
     "usage: ref FILE KEYWORD\n",
     2}, // the blank form's ref line
    {"ref_without_a_keyword", "ref", {"data.txt"}, "usage: ref FILE KEYWORD\n", 2},
    {"ref_with_two_keywords", "ref", {"data.txt", "red", "apple"}, "usage: ref FILE KEYWORD\n", 2},
    {"ref_of_an_empty_keyword", "ref", {"data.txt", ""}, "ref: empty keyword\n", 2},
    {"ref_of_a_missing_file",
     "ref",
     {"missing.txt", "apple"},
     "ref: missing.txt: No such file or directory\n",
     1},
    {"ref_of_a_folder", "ref", {"folder", "apple"}, "ref: folder: Is a directory\n", 1},
    {"ez_without_a_keyword",
     "ez",
     {"temp.txt"},
     "usage: ez FILE KEYWORD\n",
     2}, // the blank form's ez line
    {"ez_of_an_empty_keyword", "ez", {"temp.txt", ""}, "ez: empty keyword\n", 2},
    {"ez_of_a_missing_file",
     "ez",
     {"missing.txt", "apple"},
     "ez: missing.txt: No such file or directory\n",
     1},
    {"tr_without_a_second_keyword", "tr", {"temp.txt", "apple"}, "usage: tr FILE OLD NEW\n", 2},
    {"tr_with_three_keywords", "tr", {"temp.txt", "a", "b", "c"}, "usage: tr FILE OLD NEW\n", 2},
    {"tr_of_an_empty_keyword", "tr", {"temp.txt", "", "pear"}, "tr: empty keyword\n", 2},
    {"tr_of_a_missing_file",
     "tr",
     {"missing.txt", "apple", "pear"},
     "tr: missing.txt: No such file or directory\n",
     1},
};

class BadArguments : public testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, AreRefusedInOneLine) {
    const BadCase &c = GetParam();
    Scratch dir;
    dir.write("data.txt", sample);
    dir.write("temp.txt", sample);
    // Needed by the case that gives ref a directory as its input.
    fs::create_directory(dir.file("folder"));
    Result r = tool(dir, c.tool, c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    // A refused tr must not leave even an empty result.txt.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"data.txt", "folder", "temp.txt"}));
    // ref has to fail before it opens its output: with missing.txt as input, the temp.txt of an
    // earlier run keeps its content.
    EXPECT_EQ(dir.read("temp.txt"), sample);
}

INSTANTIATE_TEST_SUITE_P(Tools, BadArguments, testing::ValuesIn(bad_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Tools, ReportAResultFileThatCannotBeWritten) {
    Scratch dir;
    dir.write("data.txt", sample);
    // Directories under the output names make the writes fail while data.txt stays readable, so
    // the error names the output file.
    fs::create_directory(dir.file("temp.txt"));
    fs::create_directory(dir.file("result.txt"));
    Result r = tool(dir, "ref", {"data.txt", "apple"});
    EXPECT_EQ(r.err, "ref: temp.txt: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    r = tool(dir, "tr", {"data.txt", "apple", "pear"});
    EXPECT_EQ(r.err, "tr: result.txt: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    // With a limit of 0 age cannot spare temp.txt; only its being a directory does.
    r = tool(dir, "cleanup", {"0"});
    EXPECT_EQ(r.err, "cleanup: temp.txt: not a file, left in place\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_directory(dir.file("temp.txt")));
}

} // namespace
