// The interpreter call on real processes: each case hands its command lines to
// the call in a process of its own (the runline fixture), in a scratch
// directory, with PATH holding only the fixture programs.
#include "child_posix.h"
#include "process.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;
using testsupport::Result;
using testsupport::Scratch;

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// A scratch directory to work in, and a folder of fixture programs as the
// whole PATH: showargs under the names showargs, ref, b and touch (so that a
// command that should not have run shows itself), and fakemore as `more`.
class Bench {
  public:
    Bench() {
        for (const char *name : {"showargs", "ref", "b", "touch"})
            fs::create_symlink(SHOWARGS_EXE, bin.file(name));
        fs::create_symlink(FAKEMORE_EXE, bin.file("more"));
    }

    Result run(const std::vector<std::string> &lines, const std::string &input = "",
               const Env &extra = {}) const {
        Env env = {{"PATH", bin.path()}, {"COMSPEC", std::nullopt}};
        for (const auto &[name, value] : extra)
            env[name] = value;
        return testsupport::run({RUNLINE_EXE, lines, dir.path(), input, env, 10});
    }

    // The same run as a user whom permission bits bind: the suite's own, or
    // nobody when the suite is root. runline goes along in a folder that such
    // a user may enter, wherever the build tree is.
    Result run_unprivileged(const std::vector<std::string> &lines) const {
        Scratch reach;
        fs::copy_file(RUNLINE_EXE, reach.file("runline"));
        fs::permissions(reach.path(), fs::perms(0755));
        testsupport::Command command{reach.file("runline"),
                                     lines,
                                     dir.path(),
                                     "",
                                     {{"PATH", bin.path()}, {"COMSPEC", ""}},
                                     10};
        if (geteuid() == 0) {
            command.args.insert(command.args.begin(), {"--reuid=nobody", "--regid=nogroup",
                                                       "--clear-groups", command.program});
            command.program = "/usr/bin/setpriv"; // util-linux
        }
        return testsupport::run(command);
    }

    Scratch dir, bin;
};

std::string shown(const std::vector<std::string> &words, const std::string &name = "showargs") {
    std::string out = name + "\n";
    for (const std::string &word : words)
        out += "[" + word + "]\n";
    return out;
}

struct TailCase {
    const char *name;
    std::string line;
    std::string out;
};

const TailCase tail_cases[] = {
    {"no_arguments", "showargs", shown({})},
    {"two_words", "showargs a b", shown({"a", "b"})},
    {"closing_newline_never_arrives", "showargs data.txt apple\n", shown({"data.txt", "apple"})},
    {"blank_before_the_newline", "showargs a \n", shown({"a"})},
    {"quote_left_open_at_the_newline", "showargs \"unclosed\n", shown({"unclosed"})},
    {"tabs_and_spaces_around", "  \tshowargs\t x \t", shown({"x"})},
    {"quotes_group_words", "showargs \"red apple\" pear", shown({"red apple", "pear"})},
    {"empty_quotes_are_an_empty_word", "showargs \"\" x", shown({"", "x"})},
    {"backslashes_before_quotes", "showargs a\\\\\"b c\" \\\"q\\\" c:\\dir\\",
     shown({"a\\b c", "\"q\"", "c:\\dir\\"})},
    {"blank_forms_ref_line", "ref" + std::string(62, ' '), shown({}, "ref")},
};

class OutsideProgramTail : public testing::TestWithParam<TailCase> {};

TEST_P(OutsideProgramTail, IsSplitTheDosWay) {
    Bench bench;
    Result r = bench.run({GetParam().line});
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, OutsideProgramTail, testing::ValuesIn(tail_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct HostileCase {
    const char *name;
    std::string value;
    std::vector<std::string> words;
};

const HostileCase hostile_cases[] = {
    {"pipe", "a|b", {"a|b"}},
    {"redirection", "a>out.txt", {"a>out.txt"}},
    {"redirection_between_blanks", "a > out.txt", {"a", ">", "out.txt"}},
    {"input_redirection", "a<in", {"a<in"}},
    {"ampersand", "a&b", {"a&b"}},
    {"semicolon", "a;b", {"a;b"}},
    {"semicolon_between_blanks", "a ; b", {"a", ";", "b"}},
    {"command_substitution", "$(touch x)", {"$(touch", "x)"}},
    {"backquotes", "`touch x`", {"`touch", "x`"}},
    {"percent_variable", "%PATH%", {"%PATH%"}},
    {"shell_patterns_and_quotes",
     "~ * ? [a] {b,c} \\$HOME 'q'",
     {"~", "*", "?", "[a]", "{b,c}", "\\$HOME", "'q'"}},
};

class HostileValue : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileValue, IsArgumentsAndNothingElse) {
    Bench bench;
    bench.dir.write("data.txt", "apple\n");
    Result r = bench.run({"ref data.txt " + GetParam().value});
    std::vector<std::string> words = {"data.txt"};
    words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
    // Only ref ran (b and touch would have shown themselves), with the
    // value split at its blanks alone, and no file came or went.
    EXPECT_EQ(r.out, shown(words, "ref"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bench.dir.list(), std::vector<std::string>{"data.txt"});
}

INSTANTIATE_TEST_SUITE_P(Interpreter, HostileValue, testing::ValuesIn(hostile_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Whether posix_spawn reports a failed exec here. One that forks (as under
// qemu-user) cannot: the child just ends with 127. The interpreter checks what
// it starts beforehand, which covers all but a file that has an execute bit
// and that the system cannot start itself: that one it hands to /bin/sh
// when told why the start failed.
bool spawn_reports_failed_exec(const std::string &not_a_program) {
    pid_t pid;
    char *argv[] = {const_cast<char *>(not_a_program.c_str()), nullptr};
    if (posix_spawn(&pid, not_a_program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return true;
    int status;
    waitpid(pid, &status, 0);
    return false;
}

// The words the script is handed; where a failed start shows only as status
// 127, nothing shows the script's turn.
const std::vector<std::string> script_words = {
    "a;b", "$(touch", "made-by-a-shell)", "c|d&e>f", "`touch", "made-by-a-shell`", "'g'", "$HOME"};

struct SearchCase {
    const char *name;
    std::string line;
    Env env;
    std::string out, err;
    bool by_script = false; // `out` is the script's, where it runs
};

// What lies where a program is looked for: `local` in the working folder, a
// script with no "#!" line and a program that ends with 127 beside the
// fixtures, and decoys, folders and files without an execute bit under the
// fixtures' names, in a folder of their own. A row's line and PATH name the
// folders as {dir}, {bin} and {decoys}.
class PathSearch : public testing::TestWithParam<SearchCase> {
  protected:
    PathSearch() {
        fs::create_symlink(SHOWARGS_EXE, bench.dir.file("local"));
        // A program file with no "#!" line is a script for /bin/sh, as execvp
        // takes it; its arguments are still its words, never read by the shell.
        bench.bin.write("script",
                        "printf 'script\\n'\nfor word; do printf '[%s]\\n' \"$word\"; done\n");
        fs::permissions(bench.bin.file("script"), fs::perms::owner_all);
        // The same in a folder of PATH named as the shell's options would be.
        fs::create_directory(bench.dir.file("-bin"));
        fs::copy_file(bench.bin.file("script"), bench.dir.file("-bin/script"));
        // A program may end with 127 itself; that is no failure to start.
        bench.bin.write("quits127", "#!/bin/sh\nexit 127\n");
        fs::permissions(bench.bin.file("quits127"), fs::perms::owner_all);
        bench.dir.write("data.txt", "not a program\n");
        fs::create_directory(decoys.file("showargs"));
        decoys.write("ref", "not a program\n");
    }

    std::string in_place(std::string text) const {
        for (const auto &[name, folder] :
             {std::pair{"{dir}", &bench.dir}, {"{bin}", &bench.bin}, {"{decoys}", &decoys}})
            for (auto at = text.find(name); at != std::string::npos; at = text.find(name))
                text.replace(at, std::strlen(name), folder->path());
        return text;
    }

    Bench bench;
    Scratch decoys;
};

const SearchCase search_cases[] = {
    {"no_such_program", "nosuch a b", {}, "", "Bad command or file name - nosuch\n"},
    {"working_folder_not_on_path", "local x", {}, "", "Bad command or file name - local\n"},
    {"slash_uses_the_name_as_given", "./local x", {}, shown({"x"}, "local"), ""},
    {"full_path", "{dir}/local x", {}, shown({"x"}, "local"), ""},
    {"empty_entry_last", "local x", {{"PATH", "{bin}:"}}, shown({"x"}, "local"), ""},
    {"script_without_its_first_line",
     "script a;b $(touch made-by-a-shell) \"c|d&e>f\" `touch made-by-a-shell` 'g' $HOME",
     {},
     shown(script_words, "script"),
     "",
     true},
    {"script_in_a_folder_named_as_an_option",
     "script -x",
     {{"PATH", "-bin"}},
     shown({"-x"}, "script"),
     "",
     true},
    {"no_execute_bit", "./data.txt", {}, "", "Bad command or file name - ./data.txt\n"},
    {"program_that_ends_with_127", "quits127", {}, "", ""},
    {"folder_of_its_name_earlier", "showargs x", {{"PATH", "{decoys}:{bin}"}}, shown({"x"}), ""},
    {"file_of_its_name_earlier", "ref x", {{"PATH", "{decoys}:{bin}"}}, shown({"x"}, "ref"), ""},
    {"one_empty_entry", "local x", {{"PATH", ""}}, shown({"x"}, "local"), ""},
    {"empty_entry_first", "local x", {{"PATH", ":{bin}"}}, shown({"x"}, "local"), ""},
    {"folder_with_a_slash", "showargs x", {{"PATH", "{bin}/"}}, shown({"x"}), ""},
    {"folder_between_two_others",
     "showargs x",
     {{"PATH", "{decoys}:{bin}:{decoys}"}},
     shown({"x"}),
     ""},
    // Without PATH, where the system keeps its programs.
    {"default_path",
     "echo from the default path",
     {{"PATH", std::nullopt}},
     "from the default path\n",
     ""},
    {"names_as_the_file_system_has_them",
     "SHOWARGS x",
     {},
     "",
     "Bad command or file name - SHOWARGS\n"},
    {"empty_comspec_is_the_builtin", "showargs x", {{"COMSPEC", ""}}, shown({"x"}), ""},
};

TEST_P(PathSearch, FindsAProgramThroughPathOnly) {
    const SearchCase &c = GetParam();
    // The first word of a DOS line ends at its first blank, quoted or not.
    if (c.line.find("{dir}") != std::string::npos &&
        bench.dir.path().find_first_of(" \t") != std::string::npos)
        GTEST_SKIP() << "a path that holds a blank cannot be a command's first word: "
                     << bench.dir.path();
    Env env;
    for (const auto &[name, value] : c.env)
        env[name] = value ? std::optional(in_place(*value)) : std::nullopt;
    std::string out = c.out;
    if (c.by_script && !spawn_reports_failed_exec(bench.bin.file("script")))
        out = "";
    Result r = bench.run({in_place(c.line)}, "", env);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(bench.dir.list(), (std::vector<std::string>{"-bin", "data.txt", "local"}))
        << "a shell read a value";
}

INSTANTIATE_TEST_SUITE_P(OutsideProgram, PathSearch, testing::ValuesIn(search_cases),
                         [](const auto &info) { return std::string(info.param.name); });

const std::string prompt = "Press any key to continue . . .\n";

struct PauseCase {
    const char *name;
    std::vector<std::string> lines;
    std::string input, out;
};

const PauseCase pause_cases[] = {
    {"at_the_end_of_input_goes_on_at_once", {"pause"}, "", prompt},
    {"closing_newline", {"pause\n"}, "", prompt},
    {"any_case", {"PAUSE", "Pause"}, "", prompt + prompt},
    {"words_after_it", {"pause anything at all"}, "", prompt},
    // One byte is taken; the program after it reads on from there.
    {"one_byte_taken", {"pause", "more"}, "xyz", prompt + "(more)\nyz"},
    {"a_byte_each", {"pause", "pause", "more"}, "\n\nrest", prompt + prompt + "(more)\nrest"},
};

class PauseInput : public testing::TestWithParam<PauseCase> {};

TEST_P(PauseInput, PromptsAndTakesOneByteFromAFileOrPipe) {
    Bench bench;
    Result r = bench.run(GetParam().lines, GetParam().input);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, PauseInput, testing::ValuesIn(pause_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Standard input that gives no byte at all, a folder here, ends the pause at
// once, as the end of input does.
TEST(Pause, GoesOnWhereStandardInputCannotBeRead) {
    Bench bench;
    // The shell only opens the folder as standard input.
    Result r = testsupport::run({"/bin/sh",
                                 {"-c", "exec \"$0\" pause 'showargs after' < /", RUNLINE_EXE},
                                 bench.dir.path(),
                                 "",
                                 {{"PATH", bench.bin.path()}, {"COMSPEC", std::nullopt}},
                                 10});
    EXPECT_EQ(r.out, "Press any key to continue . . .\n" + shown({"after"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A program that answers the prompt through pipes sees it before the pause
// waits for the byte.
TEST(Pause, ThePromptIsOutBeforeThePauseWaits) {
    Bench bench;
    const testsupport::Command command{RUNLINE_EXE,
                                       {"pause", "showargs after"},
                                       bench.dir.path(),
                                       "",
                                       {{"PATH", bench.bin.path()}, {"COMSPEC", std::nullopt}},
                                       20};
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        if (dup2(in[0], 0) == -1 || dup2(out[1], 1) == -1)
            _exit(125);
        testsupport::exec_command(command);
    }
    close(in[0]);
    close(out[1]);
    // Reads until `wanted` has come (to the end when empty), waiting ten
    // seconds at most for each piece.
    std::string shown;
    auto read_until = [&](const std::string &wanted) {
        pollfd ready{out[0], POLLIN, 0};
        char bytes[256];
        ssize_t n = 1;
        while ((wanted.empty() || shown.find(wanted) == std::string::npos) && n > 0 &&
               poll(&ready, 1, 10000) == 1)
            if ((n = read(out[0], bytes, sizeof bytes)) > 0)
                shown.append(bytes, static_cast<std::size_t>(n));
    };

    const std::string prompt = "Press any key to continue . . .";
    read_until(prompt);
    EXPECT_EQ(shown, prompt) << "the prompt waits behind the pause";
    ASSERT_EQ(write(in[1], "x", 1), 1);
    close(in[1]);
    read_until("");
    close(out[0]);
    int status;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    EXPECT_EQ(shown, prompt + "\nshowargs\n[after]\n");
    EXPECT_EQ(testsupport::outcome_of(status).status, 0);
}

struct DelCase {
    const char *name;
    std::string line;
    fs::perms mode; // victim.txt's
    std::string err;
    bool gone; // victim.txt is gone afterwards
};

const DelCase del_cases[] = {
    {"writable_file", "del victim.txt", fs::perms(0644), "", true},
    {"any_case_and_a_newline", "DEL victim.txt\n", fs::perms(0644), "", true},
    // Read-only is no write bit at all: one for the group or others will do.
    {"written_by_the_group_alone", "del victim.txt", fs::perms(0464), "", true},
    {"only_the_group_may_write", "del victim.txt", fs::perms(0020), "", true},
    {"only_others_may_write", "del victim.txt", fs::perms(0002), "", true},
    // By its bits, for root too.
    {"read_only", "del victim.txt", fs::perms(0444), "Access denied\n", false},
    // Execute bits are not write bits.
    {"read_only_and_executable", "del victim.txt", fs::perms(0555), "Access denied\n", false},
    {"missing", "del missing.txt", fs::perms(0644), "File not found\n", false},
    {"folder", "del folder", fs::perms(0644), "Access denied\n", false},
    {"no_name", "del", fs::perms(0644), "Required parameter missing\n", false},
    {"two_names", "del victim.txt other.txt", fs::perms(0644), "Too many parameters - other.txt\n",
     false},
};

class DelRow : public testing::TestWithParam<DelCase> {};

TEST_P(DelRow, DeletesAFileAndRefusesWhatDosRefuses) {
    const DelCase &c = GetParam();
    Bench bench;
    bench.dir.write("victim.txt", "x");
    fs::permissions(bench.dir.file("victim.txt"), c.mode);
    fs::create_directory(bench.dir.file("folder"));
    bench.dir.write("folder/inside.txt", "x");
    Result r = bench.run({c.line});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(bench.dir.exists("victim.txt"), !c.gone);
    EXPECT_TRUE(bench.dir.exists("folder/inside.txt"));
}

INSTANTIATE_TEST_SUITE_P(Interpreter, DelRow, testing::ValuesIn(del_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// What the folders allow, seen by a user whom they bind: the working folder
// may be entered but not written; `private` not even entered; `open`
// written by anyone.
struct BoundCase {
    const char *name;
    std::string line, err;
    std::string file; // the file the line names
    bool left;        // which is there afterwards
};

const BoundCase bound_cases[] = {
    {"file_of_a_folder_that_may_not_be_written", "del locked.txt", "Access denied\n", "locked.txt",
     true},
    {"file_of_a_folder_that_may_not_be_entered", "del private/hidden.txt", "Access denied\n",
     "private/hidden.txt", true},
    {"missing_file", "del missing.txt", "File not found\n", "missing.txt", false},
    {"file_of_a_folder_open_to_all", "del open/free.txt", "", "open/free.txt", false},
};

class DelAsAUser : public testing::TestWithParam<BoundCase> {};

TEST_P(DelAsAUser, AFileTheFolderWillNotLetGoIsAccessDenied) {
    const BoundCase &c = GetParam();
    Bench bench;
    const Scratch &work = bench.dir;
    work.write("locked.txt", "x");
    fs::create_directory(work.file("private"));
    work.write("private/hidden.txt", "x");
    fs::create_directory(work.file("open"));
    work.write("open/free.txt", "x");
    fs::permissions(work.file("locked.txt"), fs::perms(0666));
    fs::permissions(work.file("private"), fs::perms(0));
    fs::permissions(work.file("open"), fs::perms(0777));
    fs::permissions(work.file("open/free.txt"), fs::perms(0666));
    fs::permissions(work.path(), fs::perms(0555));

    Result r = bench.run_unprivileged({c.line});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    fs::permissions(work.file("private"), fs::perms::owner_all);
    EXPECT_EQ(work.exists(c.file), c.left);
    fs::permissions(work.file("private"), fs::perms(0));
}

INSTANTIATE_TEST_SUITE_P(Interpreter, DelAsAUser, testing::ValuesIn(bound_cases),
                         [](const auto &info) { return std::string(info.param.name); });

std::string escaped(const std::string &text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// Every file of a case was last written at 04:05 on February 3rd, 2001.
void set_time(const std::string &path) {
    testsupport::set_mtime(path, 2001, 2, 3, 4, 5);
}

struct DirCase {
    const char *name;
    std::string line, err; // err empty: the listing is shown
};

// A folder of text files and others, some hidden or no files at all, each
// dated 04:05 on February 3rd, 2001.
class DirOfAFolder : public testing::TestWithParam<DirCase> {
  protected:
    DirOfAFolder() {
        const std::pair<const char *, std::string> files[] = {
            {"b.txt", "abc"},   {"NOTES.TXT", std::string(1234, 'n')},
            {"a.Txt", ""},      {"letter.doc", "x"},
            {"c.txt.bak", "x"}, {".hidden.txt", "x"},
        };
        for (const auto &[name, bytes] : files) {
            bench.dir.write(name, bytes);
            set_time(bench.dir.file(name));
        }
        fs::create_directory(bench.dir.file("folder.txt"));
        // A link to nothing is no file either, and its failed look is no error
        // in reading the folder.
        fs::create_symlink("nowhere", bench.dir.file("gone.txt"));
    }

    // What dir lists of the folder's text files.
    std::regex listing() const {
        // The free space is the one field a test cannot know; it is right-aligned
        // with the sizes.
        return std::regex(escaped("\n Directory of " + fs::canonical(bench.dir.path()).string() +
                                  "\n\n" +
                                  "a.Txt                          0  02-03-2001  04:05\n"
                                  "b.txt                          3  02-03-2001  04:05\n"
                                  "NOTES.TXT                  1,234  02-03-2001  04:05\n"
                                  "        3 file(s)          1,237 bytes\n") +
                          "[ 0-9,]{32} bytes free\n");
    }

    Bench bench;
};

const DirCase dir_cases[] = {
    {"text_files", "dir *.txt", ""},
    {"any_case_and_a_newline", "DIR *.TXT\n", ""},
    {"through_more", "dir *.txt | more", ""},
    {"through_more_in_any_case_with_no_blanks", "dir *.txt|MORE", ""},
    {"nothing_matches", "dir *.pdf", "File not found\n"},
    {"a_folder_is_no_file", "dir folder.txt", "File not found\n"},
    {"no_pipe_but_into_more", "dir *.txt | sort", "Bad command or file name - sort\n"},
    {"nothing_behind_the_bar", "dir *.txt |", "Bad command or file name\n"},
    {"two_patterns", "dir *.txt *.doc", "Too many parameters - *.doc\n"},
};

TEST_P(DirOfAFolder, ListsMatchingFilesInTheDosMannerOrSaysWhyNot) {
    Result r = bench.run({GetParam().line});
    if (GetParam().err.empty())
        EXPECT_TRUE(std::regex_match(r.out, listing())) << r.out;
    else
        EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(Dir, DirOfAFolder, testing::ValuesIn(dir_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The figure is the file system's own, for the user: other programs may write
// meanwhile, so it must lie between what the file system says just before
// and just after, give or take a megabyte; a busy moment gets a few tries.
TEST(Dir, BytesFreeAreTheFileSystemsFigure) {
    Bench bench;
    bench.dir.write("a.txt", "a");
    auto free_now = [&bench] {
        struct statvfs fs = {};
        EXPECT_EQ(statvfs(bench.dir.path().c_str(), &fs), 0);
        return static_cast<std::uintmax_t>(fs.f_bavail) * fs.f_frsize;
    };
    const std::uintmax_t slack = 1 << 20;
    std::string seen;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::uintmax_t before = free_now();
        Result r = bench.run({"dir"});
        std::uintmax_t after = free_now();
        std::smatch figure;
        ASSERT_TRUE(std::regex_search(r.out, figure, std::regex(" ([0-9,]+) bytes free\n$")))
            << r.out;
        std::uintmax_t shown =
            std::stoull(std::regex_replace(figure[1].str(), std::regex(","), ""));
        if (shown + slack >= std::min(before, after) && shown <= std::max(before, after) + slack)
            return;
        seen += std::to_string(shown) + " shown, " + std::to_string(before) + " before, " +
                std::to_string(after) + " after\n";
    }
    ADD_FAILURE() << seen;
}

#ifdef NOSTATFS_EXE
// A file system that gives no figure for its free space: the listing
// without its last line, then the system's reason for it.
TEST(Dir, WithoutAFigureForTheBytesFreeSaysWhy) {
    Bench bench;
    bench.dir.write("a.txt", "a");
    set_time(bench.dir.file("a.txt"));
    Result r = testsupport::run_together({NOSTATFS_EXE,
                                          {RUNLINE_EXE, "dir *.txt"},
                                          bench.dir.path(),
                                          "",
                                          {{"PATH", bench.bin.path()}, {"COMSPEC", std::nullopt}},
                                          10},
                                         testsupport::Together::file);
    if (r.status == 77)
        GTEST_SKIP() << r.out;
    EXPECT_EQ(r.out, "\n Directory of " + fs::canonical(bench.dir.path()).string() +
                         "\n\n"
                         "a.txt                          1  02-03-2001  04:05\n"
                         "        1 file(s)              1 bytes\n"
                         "Bytes free unknown - Function not implemented\n");
    EXPECT_EQ(r.status, 0);
}
#endif

// A listing longer than one write's worth comes whole, straight through.
TEST(Dir, AListingOfManyPiecesComesWhole) {
    Bench bench;
    for (int i = 1; i <= 1300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        bench.dir.write(name, "");
    }
    Result r = bench.run({"dir *.txt"});
    EXPECT_EQ(r.err, "");
    // The head's three lines, one a file, the count and the bytes free.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3 + 1300 + 2);
    EXPECT_NE(r.out.find("\nf1300.txt "), std::string::npos);
    EXPECT_NE(r.out.find("\n     1300 file(s)              0 bytes\n"), std::string::npos);
}

// What a program prints itself goes through standard output's 512-byte
// buffer; the listing goes past it, straight to the descriptor: the 4 kB
// listing of a hundred files reaches a file in one write(2), where that
// buffer would have made nine. Counted at the pause after it, which waits on
// its standard input, a pipe: the listing's write and the prompt's.
TEST(Dir, GoesPastTheBufferInOneWrite) {
    Bench bench;
    for (int i = 100; i < 200; ++i)
        bench.dir.write("file" + std::to_string(i) + ".txt", "x");
    Scratch out;
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    testsupport::Command command{RUNLINE_EXE, {"dir *.txt", "pause"},      bench.dir.path(),
                                 "",          {{"COMSPEC", std::nullopt}}, 10};
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        int file = open(out.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file == -1 || dup2(keys[0], STDIN_FILENO) == -1 || dup2(file, STDOUT_FILENO) == -1)
            _exit(126);
        close(keys[1]);
        testsupport::exec_command(command);
    }
    close(keys[0]);
    bool waiting = false;
    for (int tries = 0; tries < 1000 && !waiting; ++tries) {
        waiting = testsupport::waits_on(pid).rfind("pipe:", 0) == 0;
        if (!waiting)
            usleep(10000);
    }
    std::string io = testsupport::read_file("/proc/" + std::to_string(pid) + "/io");
    std::smatch writes;
    bool counted = std::regex_search(io, writes, std::regex("\nsyscw: ([0-9]+)\n"));
    EXPECT_EQ(write(keys[1], "x", 1), 1);
    close(keys[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(waiting) << "runline never waited at the pause";
    ASSERT_TRUE(counted) << io;
    const std::string listed = out.read("out");
    EXPECT_GT(listed.size(), 4000u);
    const std::string prompt = "Press any key to continue . . .\n";
    ASSERT_GT(listed.size(), prompt.size());
    EXPECT_EQ(listed.substr(listed.size() - prompt.size()), prompt);
    EXPECT_EQ(writes[1].str(), "2") << "the listing and the prompt, each in one write";
}

TEST(Dir, WithoutAPatternListsEveryFile) {
    Bench bench;
    bench.dir.write("README", "r");
    bench.dir.write("x.doc", "d");
    Result r = bench.run({"dir"});
    EXPECT_NE(r.out.find("\nREADME "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nx.doc "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("        2 file(s)              2 bytes\n"), std::string::npos) << r.out;
}

// Sizes past 4 GiB and dates past 2038, which a 32-bit off_t or time_t
// cannot hold: listed as they are, and deleted.
TEST(Dir, ListsAndDeletesFilesOver4GiBAndDatedAfter2038) {
    Bench bench;
    const off_t big = 5 * (off_t{1} << 30) + 3; // 3 past a multiple of 2^32
    int fd = open(bench.dir.file("big.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_NE(fd, -1);
    ASSERT_EQ(ftruncate(fd, big), 0) << "a sparse file: nothing is written";
    close(fd);
    set_time(bench.dir.file("big.txt"));
    bench.dir.write("late.txt", "abc");
    testsupport::set_mtime(bench.dir.file("late.txt"), 2040, 6, 15, 13, 14);

    const std::regex listing(escaped("\n Directory of " + fs::canonical(bench.dir.path()).string() +
                                     "\n\n" +
                                     "big.txt            5,368,709,123  02-03-2001  04:05\n"
                                     "late.txt                       3  06-15-2040  13:14\n"
                                     "        2 file(s)  5,368,709,126 bytes\n") +
                             "[ 0-9,]{32} bytes free\n");
    Result r = bench.run({"dir *.txt"});
    EXPECT_TRUE(std::regex_match(r.out, listing)) << r.out;
    EXPECT_EQ(r.err, "");

    r = bench.run({"del big.txt", "del late.txt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(bench.dir.list(), std::vector<std::string>{});
}

// A folder that cannot be read is not an empty one. Root reads any folder,
// so root's run is nobody's.
TEST(Dir, SaysSoWhenTheFolderCannotBeRead) {
    Bench bench;
    bench.dir.write("a.txt", "a");
    ASSERT_EQ(chmod(bench.dir.path().c_str(), 0311), 0);
    Result r = bench.run_unprivileged({"dir *.txt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error reading directory - Permission denied\n");
    EXPECT_EQ(r.status, 0);
}

#ifdef BROKENDIR_EXE
// Nor is one whose reading fails part way, after its first names came: no
// listing of those alone, and the system's reason.
TEST(Dir, SaysSoWhenTheFolderFailsPartWay) {
    Bench bench;
    bench.dir.write("a.txt", "a");
    // A sanitizer's leak check reads its threads' folder as the program ends.
    const char *asan = std::getenv("ASAN_OPTIONS");
    Result r = testsupport::run(
        {BROKENDIR_EXE,
         {RUNLINE_EXE, "dir *.txt"},
         bench.dir.path(),
         "",
         {{"PATH", bench.bin.path()},
          {"COMSPEC", std::nullopt},
          {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"}},
         10});
    if (r.status == 77)
        GTEST_SKIP() << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error reading directory - Input/output error\n");
    EXPECT_EQ(r.status, 0);
}
#endif

TEST(Dir, NamesAFolderWhoseNameIsLongerThanAFirstGuess) {
    // Over 700 characters: the name is asked for again with room to spare
    // until it fits, more than once.
    Bench bench;
    std::string deep = fs::canonical(bench.dir.path()).string();
    for (char c = 'a'; c < 'a' + 12; ++c)
        deep += "/" + std::string(60, c);
    fs::create_directories(deep);
    testsupport::write_file(deep + "/x.txt", "x");
    Result r = testsupport::run({RUNLINE_EXE,
                                 {"dir"},
                                 deep,
                                 "",
                                 {{"PATH", bench.bin.path()}, {"COMSPEC", std::nullopt}},
                                 10});
    EXPECT_EQ(r.out.substr(0, r.out.find("x.txt")), "\n Directory of " + deep + "\n\n");
    EXPECT_EQ(r.err, "");
}

// A built-in command is its whole name, in any case; anything longer or
// shorter is an outside program, and a line with no name at all does nothing.
struct WordCase {
    const char *name;
    std::string line, err;
};

const WordCase word_cases[] = {
    {"pause_cut_short", "pa", "Bad command or file name - pa\n"},
    {"pause_but_its_first_letter", "xause", "Bad command or file name - xause\n"},
    {"del_but_its_first_letter", "xel a.txt", "Bad command or file name - xel\n"},
    {"dir_but_its_first_letter", "xir", "Bad command or file name - xir\n"},
    {"pause_and_more", "pausex", "Bad command or file name - pausex\n"},
    {"del_of_one_letter", "d a.txt", "Bad command or file name - d\n"},
    {"del_of_two_letters", "de a.txt", "Bad command or file name - de\n"},
    {"del_and_more", "dele a.txt", "Bad command or file name - dele\n"},
    {"dir_cut_short", "di", "Bad command or file name - di\n"},
    {"dir_and_more", "dirs", "Bad command or file name - dirs\n"},
    {"more_cut_short", "dir *.txt | mor", "Bad command or file name - mor\n"},
    {"more_and_more", "dir *.txt | mores", "Bad command or file name - mores\n"},
    {"empty_line", "", ""},
    {"blanks_alone", " \t ", ""},
    {"newline_alone", "\n", ""},
};

class BuiltinCommand : public testing::TestWithParam<WordCase> {};

TEST_P(BuiltinCommand, IsAWholeWordAndABlankLineIsNothing) {
    Bench bench;
    bench.dir.write("a.txt", "a");
    Result r = bench.run({GetParam().line}, "x");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(bench.dir.list(), std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(Interpreter, BuiltinCommand, testing::ValuesIn(word_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct LengthCase {
    const char *name;
    int length;   // the whole line
    bool newline; // the last of them is a closing newline
    bool runs;
};

const LengthCase length_cases[] = {
    {"bare_123_runs", 123, false, true},
    {"closed_123_runs", 123, true, true},
    {"bare_124_is_refused", 124, false, false},
    {"closed_124_is_refused", 124, true, false},
};

class LineLength : public testing::TestWithParam<LengthCase> {};

TEST_P(LineLength, OneHundredTwentyThreeCharactersAtMostNewlineIncluded) {
    const LengthCase &c = GetParam();
    std::string word(c.length - 9 - (c.newline ? 1 : 0), 'x');
    std::string line = "showargs " + word + (c.newline ? "\n" : "");
    ASSERT_EQ(line.size(), static_cast<size_t>(c.length));

    Bench bench;
    Result r = bench.run({line});
    EXPECT_EQ(r.out, c.runs ? shown({word}) : "");
    EXPECT_EQ(r.err, c.runs
                         ? ""
                         : "runline: not run: longer than 123 characters: showargs " + word + "\n");

    // The same limit before an interpreter that COMSPEC names.
    Scratch logdir;
    r = bench.run({line}, "", {{"COMSPEC", RECORDER_EXE}, {"RECORDER_LOG", logdir.file("log")}});
    EXPECT_EQ(logdir.exists("log"), c.runs);
}

INSTANTIATE_TEST_SUITE_P(Interpreter, LineLength, testing::ValuesIn(length_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A DOS command line could not hold a line break: a line with one before
// its closing newline is not run, by the built-in interpreter or by one that
// COMSPEC names, and is shown up to it.
struct BreakCase {
    const char *name;
    std::string line;
    bool runs;
};

const BreakCase break_cases[] = {
    {"closing_newline_runs", "showargs one\n", true},
    {"line_feed_inside", "showargs one\ntwo", false},
    {"carriage_return_inside", "showargs one\rtwo", false},
    {"carriage_return_before_the_newline", "showargs one\r\n", false},
    {"two_newlines", "showargs one\n\n", false},
    {"newline_first", "\nshowargs one", false},
};

class LineBreak : public testing::TestWithParam<BreakCase> {};

TEST_P(LineBreak, BeforeTheClosingNewlineTheLineIsNotRun) {
    const BreakCase &c = GetParam();
    const std::string refused =
        "runline: not run: holds a line break: " + c.line.substr(0, c.line.find_first_of("\r\n")) +
        "\n";
    Bench bench;
    Result r = bench.run({c.line});
    EXPECT_EQ(r.out, c.runs ? shown({"one"}) : "");
    EXPECT_EQ(r.err, c.runs ? "" : refused);

    Scratch logdir;
    r = bench.run({c.line}, "", {{"COMSPEC", RECORDER_EXE}, {"RECORDER_LOG", logdir.file("log")}});
    EXPECT_EQ(r.err, c.runs ? "" : refused);
    EXPECT_EQ(logdir.exists("log") ? testsupport::read_file(logdir.file("log")) : "",
              c.runs ? c.line + '\0' : "");
}

INSTANTIATE_TEST_SUITE_P(Interpreter, LineBreak, testing::ValuesIn(break_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Comspec, NamesTheInterpreterThatGetsTheLineAsBuilt) {
    Bench bench;
    Scratch logdir;
    Env recorder = {{"COMSPEC", RECORDER_EXE}, {"RECORDER_LOG", logdir.file("log")}};
    Result r = bench.run({"ref data.txt a|b\n", "pause", "dir *.txt | more"}, "", recorder);
    EXPECT_EQ(logdir.read("log"), std::string("ref data.txt a|b\n\0pause\0dir *.txt | more\0", 41));
    EXPECT_EQ(r.out, "> ref data.txt a|b\n> pause\n> dir *.txt | more\n");
    EXPECT_EQ(r.err, "");

    // Checked before it is started, so that every C library says the same.
    bench.dir.write("not-a-program", "");
    const std::string plain = bench.dir.file("not-a-program");
    r = bench.run({"pause"}, "", {{"COMSPEC", plain}});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "runline: not run: " + plain + ": Permission denied: pause\n");

    const std::string missing = bench.dir.file("no-such-interpreter");
    r = bench.run({"ref data.txt apple\n", "showargs x"}, "", {{"COMSPEC", missing}});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "runline: not run: " + missing + ": No such file or directory: ref data.txt apple\n" +
                  "runline: not run: " + missing + ": No such file or directory: showargs x\n");
    EXPECT_EQ(r.status, 0);

    // A name without a slash is a path from the current folder, as DOS took
    // it: PATH is not searched for the interpreter.
    fs::create_symlink(RECORDER_EXE, bench.bin.file("recorder"));
    r = bench.run({"pause"}, "", {{"COMSPEC", "recorder"}, {"RECORDER_LOG", logdir.file("log")}});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "runline: not run: recorder: No such file or directory: pause\n");
}

TEST(Output, MessagesAndCommandsKeepTheirOrderInAFile) {
    Bench bench;
    bench.dir.write("a.txt", "a");
    Result r = bench.run({"showargs 1", "pause", "showargs 2", "nosuch", "dir *.txt | more"});
    std::string expected =
        shown({"1"}) + "Press any key to continue . . .\n" + shown({"2"}) + "\n Directory of ";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    EXPECT_EQ(r.err, "Bad command or file name - nosuch\n");
}

} // namespace
