// sheetrun on the built-in interpreter and the stand-in tools: the demo's
// order end to end, and Ctrl-C at a pause in a real terminal.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <unistd.h>

using testsupport::Result;
using testsupport::Scratch;

namespace {

const std::string stars(30, '*');

// The blank form as the demo's user fills it in: a TR order on the sample text.
std::string demo_form() {
    return stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars +
           "\r\nTR\r\nsample.txt\r\napple\r\npear\r\n" + stars + "\r\n";
}

std::map<std::string, std::optional<std::string>> builtin_with_tools() {
    const char *path = std::getenv("PATH");
    return {{"COMSPEC", std::nullopt}, {"PATH", std::string(TOOLS_DIR) + ":" + (path ? path : "")}};
}

// Also with the form kept in another folder behind a link: it is read
// through the link, and `del` removes the link alone.
TEST(SheetrunChain, TheDemoOrderGivesItsResultAndListing) {
    for (bool behind_a_link : {false, true}) {
        SCOPED_TRACE(behind_a_link ? "the form behind a link" : "the form in the folder");
        Scratch dir, elsewhere;
        const std::string sample = testsupport::read_file(EXAMPLES_DIR "/sample.txt");
        dir.write("sample.txt", sample);
        if (behind_a_link) {
            elsewhere.write("kept.txt", demo_form());
            ASSERT_EQ(symlink(elsewhere.file("kept.txt").c_str(), dir.file("odrform.txt").c_str()),
                      0);
        } else {
            dir.write("odrform.txt", demo_form());
        }

        Result r = testsupport::run({SHEETRUN_EXE, {}, dir.path(), "", builtin_with_tools(), 20});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
        const std::string head = "Before files sweeped.\n"
                                 "ref sample.txt apple\n"
                                 "Press any key to continue . . .\n"
                                 "ref: 3 line(s) written to temp.txt\n"
                                 "tr temp.txt apple pear\n"
                                 "Press any key to continue . . .\n"
                                 "tr: 3 line(s) written to result.txt\n"
                                 "Process Finished.\n"
                                 "\n Directory of " +
                                 dir.path() + "\n\n";
        ASSERT_EQ(r.out.substr(0, head.size()), head);
        std::string pattern = testsupport::listing_pattern(dir, {"result.txt", "sample.txt"}) +
                              "Press any key to continue \\. \\. \\.\n";
        std::string listing = r.out.substr(head.size());
        EXPECT_TRUE(std::regex_match(listing, std::regex(pattern))) << listing;

        EXPECT_EQ(dir.list(), (std::vector<std::string>{"result.txt", "sample.txt"}));
        EXPECT_EQ(dir.read("sample.txt"), sample);
        EXPECT_EQ(dir.read("result.txt"), "An pear tree stands by the gate.\n"
                                          "Every pear picked in the morning goes to market.\n"
                                          "The last pear of the season is kept for the table.\n");
        if (behind_a_link) {
            EXPECT_EQ(elsewhere.list(), std::vector<std::string>{"kept.txt"});
            EXPECT_EQ(elsewhere.read("kept.txt"), demo_form());
        }
    }
}

TEST(SheetrunTerminal, CtrlCAtTheFirstPauseStopsTheRun) {
    Scratch dir;
    dir.write("sample.txt", "an apple\n");
    dir.write("odrform.txt", demo_form());

    testsupport::Terminal term({SHEETRUN_EXE, {}, dir.path(), "", builtin_with_tools(), 20});
    ASSERT_TRUE(term.wait_for("ref sample.txt apple\r\nPress any key to continue . . ."))
        << term.shown();
    term.type("\x03");
    Result r = term.finish();

    EXPECT_EQ(r.signal, SIGINT) << r.out;
    EXPECT_EQ(r.out.find("ref: "), std::string::npos) << "ref ran after Ctrl-C:\n" << r.out;
    EXPECT_EQ(r.out.find("Process Finished."), std::string::npos) << r.out;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"odrform.txt", "sample.txt"}));
    EXPECT_EQ(dir.read("odrform.txt"), demo_form());
    EXPECT_TRUE(testsupport::same_mode(term.mode(), term.initial_mode()))
        << "the terminal was left in another mode";
}

// How many descriptors of the process lead to the form, deleted or not, as
// Linux's /proc shows them; nullopt when it shows none at all, not even the
// standard three.
std::optional<int> form_descriptors(int pid) {
    std::error_code ec;
    int seen = 0, form = 0;
    for (const auto &fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        ++seen;
        std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        const std::string deleted = " (deleted)";
        if (target.size() >= deleted.size() &&
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
            target.resize(target.size() - deleted.size());
        const std::string name = "/odrform.txt";
        if (target.size() >= name.size() &&
            target.compare(target.size() - name.size(), name.size(), name) == 0)
            ++form;
    }
    return seen > 0 ? std::optional<int>(form) : std::nullopt;
}

// The form is read whole and closed before the first tool: no descriptor of
// the run leads to it at its pauses.
TEST(SheetrunTerminal, AKeyWithoutEnterGoesOnAtEachPause) {
    Scratch dir;
    dir.write("sample.txt", "an apple\n");
    dir.write("odrform.txt", demo_form());

    testsupport::Terminal term({SHEETRUN_EXE, {}, dir.path(), "", builtin_with_tools(), 20});
    ASSERT_TRUE(term.wait_for("ref sample.txt apple\r\nPress any key to continue . . ."));
    EXPECT_EQ(form_descriptors(term.pid()), 0);
    term.type("x");
    ASSERT_TRUE(term.wait_for("tr temp.txt apple pear\r\nPress any key to continue . . ."))
        << term.shown();
    term.type(" ");
    ASSERT_TRUE(term.wait_for("Process Finished.")) << term.shown();
    // The system's more shows a listing that fits the screen and ends by
    // itself: the last pause follows with no key in between.
    ASSERT_TRUE(term.wait_for("bytes free\r\nPress any key to continue . . .")) << term.shown();
    EXPECT_EQ(form_descriptors(term.pid()), 0);
    term.type("\n");
    Result r = term.finish();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.find("--More--"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("(END)"), std::string::npos) << r.out;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"result.txt", "sample.txt"}));
    EXPECT_TRUE(testsupport::same_mode(term.mode(), term.initial_mode()));
}

// Two runs in one folder share the form: the blank form that sheetnew writes
// while sheetrun waits at its first pause goes with sheetrun's del.
TEST(SheetrunTerminal, AFormWrittenDuringARunIsDeletedByIt) {
    Scratch dir;
    dir.write("sample.txt", "an apple\n");
    dir.write("odrform.txt", stars + "\r\n**Amber Field Quiet Tally Desk\r\n" + stars +
                                 "\r\nEZ\r\nsample.txt\r\napple\r\n");

    testsupport::Terminal term({SHEETRUN_EXE, {}, dir.path(), "", builtin_with_tools(), 20});
    ASSERT_TRUE(term.wait_for("ref sample.txt apple\r\nPress any key to continue . . ."))
        << term.shown();
    Result made = testsupport::run({SHEETNEW_EXE, {}, dir.path(), "", {}, 10});
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(dir.read("odrform.txt").size(), 256u) << "sheetnew wrote no blank form";
    for (const char *step : {"ez temp.txt apple\r\nPress any key to continue . . .",
                             "bytes free\r\nPress any key to continue . . ."}) {
        term.type(" ");
        ASSERT_TRUE(term.wait_for(step)) << term.shown();
    }
    term.type(" ");
    Result r = term.finish();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"sample.txt"});
}

} // namespace
