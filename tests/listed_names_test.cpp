// Names the programs did not make, listed by `dir *.txt | more`: names that
// hold terminal controls (a title, the clipboard, a cleared screen, a fake
// line of the listing), characters that reorder or break a line, a name in
// Japanese, an emoji, a character of no width and bytes that are not UTF-8. On
// a terminal, paged through the system's `more` (util-linux's and BusyBox's)
// or not, started directly or typed at an interactive bash, each control
// and each stray byte shows as `?`; to a file or a pipe the listing holds the
// bytes as they are.
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Result;
using testsupport::Scratch;
using testsupport::Terminal;

namespace {

struct Name {
    const char *what;
    std::string name, shown; // on a terminal
    int columns;             // that the shown name takes there
};

// In the listing's order.
const Name names[] = {
    {"clear_the_screen", "\x1B[2J.txt", "?[2J.txt", 8},
    {"set_the_title", "\x1B]0;owned\x07.txt", "?]0;owned?.txt", 14},
    {"set_the_clipboard", "\x1B]52;c;b3duZWQ=\x07.txt", "?]52;c;b3duZWQ=?.txt", 20},
    {"line_separator", "a\xE2\x80\xA8z.txt", "a?z.txt", 7},
    {"zero_width_no_break_space", "a\xEF\xBB\xBFz.txt", "a\xEF\xBB\xBFz.txt", 6},
    {"delete", "del\x7F.txt", "del?.txt", 8},
    {"right_to_left_override", "evil\xE2\x80\xAEtxt.exe.txt", "evil?txt.exe.txt", 16},
    {"carriage_return", "over\rwrite.txt", "over?write.txt", 14},
    {"a_fake_line", "x\n              9  01-01-2024  00:00\nfake.txt",
     "x?              9  01-01-2024  00:00?fake.txt", 45},
    {"raw_8_bit_csi", "\x9B\x32J.txt", "?2J.txt", 7},
    {"c1_csi_in_utf8", "\xC2\x9B\x32J.txt", "?2J.txt", 7},
    {"japanese", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt", // データ, two columns a letter
     "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt", 10},
    {"rocket", "\xF0\x9F\x9A\x80.txt", "\xF0\x9F\x9A\x80.txt", 6}, // two columns
    {"not_utf8", "\xFF\xFE.txt", "??.txt", 6},
};

const std::string folder_name = "in\x1B]0;owned\x07", folder_shown = "in?]0;owned?";

// A folder whose own name sets the title, holding a file of each name, all
// one byte long and last written at 04:05 on February 3rd, 2001; and the
// folder of programs for PATH.
class Names : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(folder());
        for (const Name &n : names) {
            testsupport::write_file(folder() + "/" + n.name, "x");
            testsupport::set_mtime(folder() + "/" + n.name, 2001, 2, 3, 4, 5);
        }
        fs::create_symlink(SHOWARGS_EXE, bin.file("showargs"));
    }

    std::string folder() const { return top.file(folder_name); }

    // The listing, with the names and the folder's name as `shown` gives them.
    std::string listing(bool terminal) const {
        std::string head = fs::canonical(top.path()).string() + "/";
        std::string text =
            "\n Directory of " + head + (terminal ? folder_shown : folder_name) + "\n\n";
        for (const Name &n : names)
            text += (terminal ? n.shown : n.name) + std::string(45 - n.columns, ' ') +
                    "              1  02-03-2001  04:05\n";
        const std::string files = std::to_string(std::size(names)); // two digits
        return text + std::string(35, ' ') + files + " file(s)             " + files + " bytes\n";
    }

    testsupport::Command runline(const std::string &line, const std::string &path,
                                 const std::optional<std::string> &lang = std::nullopt) const {
        testsupport::Command command{RUNLINE_EXE,
                                     {line, "showargs after"},
                                     folder(),
                                     "",
                                     {{"PATH", path},
                                      {"COMSPEC", std::nullopt},
                                      {"TERM", "xterm"},
                                      {"MORE", std::nullopt},
                                      {"LANG", lang},
                                      {"LC_ALL", std::nullopt},
                                      {"LC_CTYPE", std::nullopt}},
                                     30};
        command.columns = testsupport::columns_for_listing_of(folder());
        return command;
    }

    // What the terminal shows from the listing's head up to the bytes free,
    // and what comes after them.
    static std::pair<std::string, std::string> cut(const std::string &shown) {
        std::string::size_type head = shown.find("\r\n Directory of ");
        std::string::size_type free = shown.find(" bytes free\r\n");
        if (head == std::string::npos || free == std::string::npos)
            return {shown, ""};
        std::string::size_type line = shown.rfind("\r\n", free) + 2;
        return {shown.substr(head, line - head), shown.substr(free + 13)};
    }

    Scratch top, bin, home;
};

struct Way {
    const char *name, *line, *more; // more: the program started as `more`, or none
    bool typed;                     // at the prompt of an interactive bash, as a user would
    bool no_keys = false;           // standard input /dev/null: what counts is the output
};

const Way ways[] = {
    {"through_util_linux_more", "dir *.txt | more", "/bin/more", false},
    {"through_busybox_more", "dir *.txt | more", "/bin/busybox", false},
    {"straight", "dir *.txt", nullptr, false},
    {"through_util_linux_more_typed_at_bash", "dir *.txt | more", "/bin/more", true},
    {"through_busybox_more_typed_at_bash", "dir *.txt | more", "/bin/busybox", true},
    {"through_util_linux_more_no_keys", "dir *.txt | more", "/bin/more", false, true},
    {"straight_no_keys", "dir *.txt", nullptr, false, true},
};

class NamesOnATerminal : public Names, public testing::WithParamInterface<Way> {};

TEST_P(NamesOnATerminal, ShowControlsAndStrayBytesAsQuestionMarks) {
    const Way &way = GetParam();
    const std::string after = "showargs\r\n[after]\r\n";
    Scratch path;
    fs::create_symlink(SHOWARGS_EXE, path.file("showargs"));
    if (way.more != nullptr) {
        ASSERT_EQ(access(way.more, X_OK), 0) << way.more << ": .ci/install-deps installs it";
        fs::create_symlink(way.more, path.file("more"));
    }
    // The pagers' own handling of what they show may follow the locale.
    for (const std::optional<std::string> &lang : {std::optional<std::string>(), {"C.UTF-8"}}) {
        const std::string what = "LANG " + lang.value_or("unset");
        testsupport::Command command = runline(way.line, path.path(), lang);
        if (way.typed) {
            command.env["PS1"] = "$ ";
            // An interactive bash keeps a history in its home: both its own.
            command.env["HOME"] = home.path();
            command.env["HISTFILE"] = "/dev/null";
            command.program = "/bin/bash";
            command.args = {"--norc", "--noprofile", "-i"};
        }
        if (way.no_keys) {
            command.args.insert(command.args.begin(),
                                {"-c", "exec \"$0\" \"$@\" </dev/null", command.program});
            command.program = "/bin/sh";
        }
        Terminal term(command);
        if (way.typed) {
            ASSERT_TRUE(term.wait_for("$ ")) << what << ":\n" << term.shown();
            term.type(testsupport::shell_quoted(RUNLINE_EXE) + " '" + way.line +
                      "' 'showargs after'; exit\n");
        }
        Result r = term.finish();
        EXPECT_EQ(r.status, 0) << what;
        auto [listed, rest] = cut(r.out);
        EXPECT_EQ(listed, testsupport::crlf(listing(true))) << what;
        if (way.typed)
            EXPECT_EQ(rest.substr(0, after.size()), after) << what;
        else
            EXPECT_EQ(rest, after) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Listing, NamesOnATerminal, testing::ValuesIn(ways),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Names, ToAFileOrAPipeTheNamesAreAsTheyAre) {
    auto check = [this](const Result &r, const char *where) {
        EXPECT_EQ(r.status, 0) << where;
        auto free = r.out.find(" bytes free\n");
        ASSERT_NE(free, std::string::npos) << where << ":\n" << r.out;
        EXPECT_EQ(r.out.substr(0, r.out.rfind('\n', free) + 1), listing(false)) << where;
        EXPECT_EQ(r.out.substr(free), " bytes free\nshowargs\n[after]\n") << where;
    };
    check(testsupport::run_together(runline("dir *.txt | more", bin.path()),
                                    testsupport::Together::file),
          "to a file");
    check(testsupport::run_together(runline("dir *.txt | more", bin.path()),
                                    testsupport::Together::pipe),
          "to a pipe");
    // The keys from a terminal change nothing: what counts is where the
    // listing goes.
    Scratch logdir;
    testsupport::Command command = runline("dir *.txt | more", bin.path());
    command.args.insert(command.args.begin(),
                        {"-c", "exec \"$0\" \"$@\" >\"$LOG\" 2>&1", command.program});
    command.program = "/bin/sh";
    command.env["LOG"] = logdir.file("log");
    Result r = Terminal(command).finish();
    r.out = testsupport::read_file(logdir.file("log"));
    check(r, "to a file, the keys from a terminal");
}

} // namespace
