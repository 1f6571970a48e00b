// sheetnew as a real process in a scratch directory.
#include "process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::Result;
using testsupport::Scratch;

namespace {

const std::string stars(30, '*');
const std::string blank30(30, ' ');
const std::string blank_form = stars + "\r\n" +                          //
                               "**Amber Field Quiet Tally Desk\r\n" +    //
                               stars + "\r\n" +                          //
                               "EZ/TR" + std::string(25, ' ') + "\r\n" + //
                               blank30 + "\r\n" + blank30 + "\r\n" +     //
                               blank30 + "\r\n" + stars + "\r\n";

Result sheetnew(const Scratch &dir, std::vector<std::string> args = {}) {
    return testsupport::run({SHEETNEW_EXE, std::move(args), dir.path(), "", {}, 10});
}

struct stat stat_of(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(Sheetnew, WritesTheBlankFormAndNothingElse) {
    ASSERT_EQ(blank_form.size(), 256u);
    Scratch dir;
    Result r = sheetnew(dir, {"ignored", "arguments"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"odrform.txt"});
    EXPECT_EQ(stat_of(dir.file("odrform.txt")).st_mode & S_IFMT, S_IFREG);
}

TEST(Sheetnew, RunTwiceLeavesOneForm) {
    Scratch dir;
    EXPECT_EQ(sheetnew(dir).status, 1);
    EXPECT_EQ(sheetnew(dir).status, 1);
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
}

TEST(Sheetnew, ReplacesAFilledInFormInPlaceKeepingItsMode) {
    Scratch dir;
    std::string filled = "*\r\nTR\r\ndata.txt\r\napple\r\npear\r\n" + std::string(400, '#');
    dir.write("odrform.txt", filled);
    ASSERT_EQ(chmod(dir.file("odrform.txt").c_str(), 0640), 0);
    ino_t before = stat_of(dir.file("odrform.txt")).st_ino;

    Result r = sheetnew(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
    struct stat after = stat_of(dir.file("odrform.txt"));
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_ino, before) << "the form was deleted and created anew";
}

TEST(Sheetnew, ANewFormsModeFollowsTheUmask) {
    for (mode_t mask : {022, 002, 077}) {
        Scratch dir;
        mode_t before = umask(mask); // the program inherits it
        Result r = sheetnew(dir);
        umask(before);
        EXPECT_EQ(r.err, "") << std::oct << mask;
        EXPECT_EQ(stat_of(dir.file("odrform.txt")).st_mode & 07777, 0666u & ~mask)
            << "umask " << std::oct << mask;
    }
}

// Read-only is no write bit at all, as for del: one for the group or for
// others alone does not make the form read-only.
TEST(Sheetnew, RewritesAFormWithAnyWriteBit) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may write a file whose owner has no write bit";
    for (mode_t mode : {0464, 0020, 0002}) {
        Scratch dir;
        dir.write("odrform.txt", "TR\nmine\n");
        ASSERT_EQ(chmod(dir.file("odrform.txt").c_str(), mode), 0);
        Result r = sheetnew(dir);
        EXPECT_EQ(r.err, "") << std::oct << mode;
        EXPECT_EQ(dir.read("odrform.txt"), blank_form) << std::oct << mode;
        EXPECT_EQ(stat_of(dir.file("odrform.txt")).st_mode & 07777, mode);
    }
}

// Also one dated after 2038, which a 32-bit time_t cannot hold.
TEST(Sheetnew, LeavesAReadOnlyFormAsItWas) {
    for (int year : {2001, 2040}) {
        Scratch dir;
        dir.write("odrform.txt", "TR\nmine\n");
        testsupport::set_mtime(dir.file("odrform.txt"), year, 6, 15, 13, 14);
        ASSERT_EQ(chmod(dir.file("odrform.txt").c_str(), 0444), 0);
        Result r = sheetnew(dir);
        EXPECT_EQ(r.status, 1) << year;
        EXPECT_EQ(r.out, "") << year;
        EXPECT_EQ(r.err, "sheetnew: odrform.txt: Permission denied\n") << year;
        EXPECT_EQ(dir.read("odrform.txt"), "TR\nmine\n") << year;
        EXPECT_EQ(stat_of(dir.file("odrform.txt")).st_mode & 07777, 0444u) << year;
    }
}

struct Refusal {
    const char *name;
    void (*make)(const Scratch &);
    const char *err;
};

const Refusal refusals[] = {
    {"directory",
     [](const Scratch &d) { ASSERT_EQ(mkdir(d.file("odrform.txt").c_str(), 0755), 0); },
     "sheetnew: odrform.txt: Is a directory\n"},
    {"full_disk",
     [](const Scratch &d) { ASSERT_EQ(symlink("/dev/full", d.file("odrform.txt").c_str()), 0); },
     "sheetnew: odrform.txt: No space left on device\n"},
    {"link_to_itself",
     [](const Scratch &d) { ASSERT_EQ(symlink("odrform.txt", d.file("odrform.txt").c_str()), 0); },
     "sheetnew: odrform.txt: Too many levels of symbolic links\n"},
    {"fifo_without_reader",
     [](const Scratch &d) { ASSERT_EQ(mkfifo(d.file("odrform.txt").c_str(), 0644), 0); },
     "sheetnew: odrform.txt: No such device or address\n"},
};

class SheetnewRefused : public testing::TestWithParam<Refusal> {};

TEST_P(SheetnewRefused, SaysWhyInOneLine) {
    Scratch dir;
    GetParam().make(dir);
    Result r = sheetnew(dir);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"odrform.txt"});
}

INSTANTIATE_TEST_SUITE_P(Sheetnew, SheetnewRefused, testing::ValuesIn(refusals),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
