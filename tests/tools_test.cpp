// The stand-in outside tools, each run as a real process in a scratch directory.
#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::Result;
using testsupport::Scratch;

namespace {

// Runs one program from TOOLS_DIR with the scratch directory as its working directory, so the bare
// file names in `args`, and the fixed names the tools write to, resolve inside `dir`.
Result tool(const Scratch &dir, const std::string &name, const std::vector<std::string> &args) {
    return testsupport::run({std::string(TOOLS_DIR) + "/" + name, args, dir.path(), "", {}, 10});
}

// A DOS text file: CR LF line ends, and a last line without one.
const std::string sample = "An apple a day\r\nPears are late\r\napple and apple again\r\n"
                           "APPLE in capitals\r\nthe last apple";

// Matching is by case: of the five sample lines "APPLE in capitals" is left out, and "apple and
// apple again" counts once though it holds the keyword twice, which gives 3.
TEST(Ref, KeepsTheLinesHoldingTheKeywordInTempTxt) {
    Scratch dir;
    dir.write("data.txt", sample);
    Result r = tool(dir, "ref", {"data.txt", "apple"});
    EXPECT_EQ(r.out, "ref: 3 line(s) written to temp.txt\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The sample's CR LF ends come out as plain LF, and its last line, which has no line end,
    // gains one.
    EXPECT_EQ(dir.read("temp.txt"), "An apple a day\napple and apple again\nthe last apple\n");
    EXPECT_EQ(dir.read("data.txt"), sample);

    // Its own result as its input, and a keyword with a blank in it.
    r = tool(dir, "ref", {"temp.txt", "apple again"});
    // Here temp.txt is input and output at once. The count of 1 shows that the input was read
    // before the file was emptied; otherwise nothing would be left to match.
    EXPECT_EQ(r.out, "ref: 1 line(s) written to temp.txt\n");
    EXPECT_EQ(dir.read("temp.txt"), "apple and apple again\n");

    // A keyword found nowhere is no reason to keep the old result: the one line from the run
    // before has to be gone.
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
    // The marked lines go to standard output only, so the directory still holds just the input.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"temp.txt"});

    // The keyword may sit inside a word: "apple" becomes "a[pp]le", while "Pears" and "APPLE" hold
    // no lower-case "pp" and their lines are not shown.
    r = tool(dir, "ez", {"temp.txt", "pp"});
    EXPECT_EQ(r.out, "An a[pp]le a day\na[pp]le and a[pp]le again\nthe last a[pp]le\n");
}

// Unlike ref, tr passes on lines without the keyword too, so the count is 5 although only three
// lines change. The replacement is purely textual, hence "An pear".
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
    // Scanning has to go on after the inserted text: "aXa" gives "aaXaa", whereas looking again at
    // the new "aa" would find OLD without end.
    tool(dir, "tr", {"temp.txt", "a", "aa"});
    EXPECT_EQ(dir.read("result.txt"), "aaXaa\n");
    // The input is still "aXa", since tr writes to result.txt, and that file is replaced rather
    // than added to.
    tool(dir, "tr", {"temp.txt", "a", ""});
    EXPECT_EQ(dir.read("result.txt"), "X\n");
}

TEST(Cleanup, SweepsAStaleTempTxtAndNothingElse) {
    using std::chrono::hours;
    using std::chrono::minutes;
    // One run of cleanup: `minutes` is handed over as the argument, and `age` and `swept` count
    // only when `temp_present` is true.
    struct Case {
        std::string minutes;
        bool temp_present;
        fs::file_time_type::duration age;
        std::string out;
        bool swept;
    } cases[] = {
        {"30", true, hours(2), "cleanup: removed stale temp.txt\n", true},
        {"30", true, minutes(31), "cleanup: removed stale temp.txt\n", true},
        {"30", true, minutes(0), "cleanup: temp.txt is less than 30 minutes old, left in place\n",
         false},
        {"20", true, minutes(10), "cleanup: temp.txt is less than 20 minutes old, left in place\n",
         false},
        {"0", true, minutes(0), "cleanup: removed stale temp.txt\n", true},
        {"30", false, {}, "", false},
    };
    for (const Case &c : cases) {
        Scratch dir;
        dir.write("odrform.txt", "form");
        dir.write("result.txt", "result");
        dir.write("temp.txt.bak", "backup");
        if (c.temp_present) {
            dir.write("temp.txt", "stale");
            // The age is made by dating the file back, which must follow the write, as writing
            // sets the time anew. With a limit of 30, a file dated 31 minutes back goes and one
            // dated now stays.
            fs::last_write_time(dir.file("temp.txt"), fs::file_time_type::clock::now() - c.age);
        }
        Result r = tool(dir, "cleanup", {c.minutes});
        EXPECT_EQ(r.out, c.out) << c.minutes;
        EXPECT_EQ(r.err, "") << c.minutes;
        EXPECT_EQ(r.status, 0) << c.minutes;
        std::vector<std::string> left = {"odrform.txt", "result.txt", "temp.txt.bak"};
        // The name goes in at index 2, between result.txt and temp.txt.bak, because the comparison
        // below also checks the order of the names.
        if (c.temp_present && !c.swept)
            left.insert(left.begin() + 2, "temp.txt");
        EXPECT_EQ(dir.list(), left) << c.minutes;
    }
}

TEST(Tools, RefuseBadArgumentsInOneLine) {
    // Status 2 goes with arguments refused for their number or form, and 1 with a well-formed call
    // whose input file cannot be read.
    struct Case {
        std::string tool;
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {"cleanup", {}, "usage: cleanup MINUTES\n", 2},
        {"cleanup", {"30", "40"}, "usage: cleanup MINUTES\n", 2},
        {"cleanup", {"thirty"}, "cleanup: not a number of minutes: thirty\n", 2},
        {"cleanup", {"-5"}, "cleanup: not a number of minutes: -5\n", 2},
        {"cleanup", {""}, "cleanup: not a number of minutes: \n", 2},
        {"ref", {}, "usage: ref FILE KEYWORD\n", 2}, // the blank form's ref line
        {"ref", {"data.txt"}, "usage: ref FILE KEYWORD\n", 2},
        {"ref", {"data.txt", "red", "apple"}, "usage: ref FILE KEYWORD\n", 2},
        {"ref", {"data.txt", ""}, "ref: empty keyword\n", 2},
        {"ref", {"missing.txt", "apple"}, "ref: missing.txt: No such file or directory\n", 1},
        {"ref", {"folder", "apple"}, "ref: folder: Is a directory\n", 1},
        {"ez", {"temp.txt"}, "usage: ez FILE KEYWORD\n", 2}, // the blank form's ez line
        {"ez", {"temp.txt", ""}, "ez: empty keyword\n", 2},
        {"ez", {"missing.txt", "apple"}, "ez: missing.txt: No such file or directory\n", 1},
        {"tr", {"temp.txt", "apple"}, "usage: tr FILE OLD NEW\n", 2},
        {"tr", {"temp.txt", "a", "b", "c"}, "usage: tr FILE OLD NEW\n", 2},
        {"tr", {"temp.txt", "", "pear"}, "tr: empty keyword\n", 2},
        {"tr", {"missing.txt", "apple", "pear"}, "tr: missing.txt: No such file or directory\n", 1},
    };
    for (const Case &c : cases) {
        Scratch dir;
        dir.write("data.txt", sample);
        // An earlier result is in place, so a refused ref that had already opened temp.txt for
        // writing would show up as a changed file.
        dir.write("temp.txt", sample);
        fs::create_directory(dir.file("folder"));
        Result r = tool(dir, c.tool, c.args);
        EXPECT_EQ(r.err, c.err) << c.tool << " with " << c.args.size() << " argument(s)";
        EXPECT_EQ(r.status, c.status) << c.err;
        EXPECT_EQ(r.out, "") << c.err;
        // A result.txt created before the refusal would appear here as an extra name.
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"data.txt", "folder", "temp.txt"}))
            << c.err;
        EXPECT_EQ(dir.read("temp.txt"), sample) << c.err;
    }
}

TEST(Tools, ReportAResultFileThatCannotBeWritten) {
    Scratch dir;
    dir.write("data.txt", sample);
    // Directories under the output names make opening them for writing fail whatever the user's
    // rights, while data.txt stays readable, so the error must name the output file.
    fs::create_directory(dir.file("temp.txt"));
    fs::create_directory(dir.file("result.txt"));
    Result r = tool(dir, "ref", {"data.txt", "apple"});
    EXPECT_EQ(r.err, "ref: temp.txt: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    r = tool(dir, "tr", {"data.txt", "apple", "pear"});
    EXPECT_EQ(r.err, "tr: result.txt: Is a directory\n");
    EXPECT_EQ(r.status, 1);
    // With a limit of 0 age cannot be what spares temp.txt; it stays because it is a directory,
    // and that counts as a failure, unlike a file too young to sweep.
    r = tool(dir, "cleanup", {"0"});
    EXPECT_EQ(r.err, "cleanup: temp.txt: not a file, left in place\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_directory(dir.file("temp.txt")));
}

} // namespace
