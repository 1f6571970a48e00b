// sheetnew as a real process in a scratch directory.
#include "process.h"
#include "sheetrun_cases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using sheetrun_cases::blank_form;
using testsupport::Result;
using testsupport::Scratch;

namespace {

Result sheetnew(const Scratch &dir, std::vector<std::string> args = {}) {
    return testsupport::run({SHEETNEW_EXE, std::move(args), dir.path(), "", {}, 10});
}

struct stat stat_of(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

// It starts no command, with an interpreter and the tools at hand; its
// arguments are not used, which it says.
TEST(Sheetnew, WritesTheBlankFormAndNothingElse) {
    ASSERT_EQ(blank_form.size(), 256u);
    Scratch dir, logdir;
    Result r = testsupport::run(
        {SHEETNEW_EXE,
         {"ignored", "arguments"},
         dir.path(),
         "",
         {{"COMSPEC", RECORDER_EXE}, {"RECORDER_LOG", logdir.file("log")}, {"PATH", TOOLS_DIR}},
         10});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sheetnew: takes no arguments; 2 given, not used\n");
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"odrform.txt"});
    EXPECT_EQ(logdir.list(), std::vector<std::string>{}) << "a command was started";
    EXPECT_EQ(stat_of(dir.file("odrform.txt")).st_mode & S_IFMT, S_IFREG);
}

TEST(Sheetnew, RunTwiceLeavesOneForm) {
    Scratch dir;
    EXPECT_EQ(sheetnew(dir).status, 1);
    EXPECT_EQ(sheetnew(dir).status, 1);
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
}

TEST(Sheetnew, ReplacesAFilledInFormInPlaceKeepingItsModeAndOwner) {
    Scratch dir;
    std::string filled = "*\r\nTR\r\ndata.txt\r\napple\r\npear\r\n" + std::string(400, '#');
    dir.write("odrform.txt", filled);
    ASSERT_EQ(chmod(dir.file("odrform.txt").c_str(), 0640), 0);
    uid_t owner = geteuid() == 0 ? 65534 : geteuid(); // root's form may be nobody's
    ASSERT_EQ(chown(dir.file("odrform.txt").c_str(), owner, static_cast<gid_t>(-1)), 0);
    ino_t before = stat_of(dir.file("odrform.txt")).st_ino;

    Result r = sheetnew(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("odrform.txt"), blank_form);
    struct stat after = stat_of(dir.file("odrform.txt"));
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, owner);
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

// What a folder holds, entry by entry: the kind, inode and mode of each,
// and the bytes of a file or the target of a link.
std::map<std::string, std::string> contents(const std::string &dir) {
    std::map<std::string, std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        std::string path = entry.path().string();
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        std::ostringstream what;
        what << "inode " << st.st_ino << " mode " << std::oct << st.st_mode << ": ";
        if (S_ISREG(st.st_mode))
            what << testsupport::read_file(path);
        else if (S_ISLNK(st.st_mode))
            what << "-> " << std::filesystem::read_symlink(path).string();
        found[entry.path().filename().string()] = what.str();
    }
    return found;
}

// A small file system with a folder `work` on it, where the system lets a
// test mount one; unmounted at the end.
class SmallDisk {
  public:
    SmallDisk() {
        if (mount("formchain", root_.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
            refused_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
        EXPECT_EQ(mkdir(work().c_str(), 0755), 0);
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(root_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    void fill() const {
        int fd = open(root_.file("filler").c_str(), O_WRONLY | O_CREAT, 0644);
        EXPECT_NE(fd, -1);
        std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }

    const std::string &refused() const { return refused_; } // empty: mounted
    std::string work() const { return root_.file("work"); }

  private:
    Scratch root_;
    bool mounted_ = false;
    std::string refused_;
};

// Where sheetnew is run.
enum class Setting {
    folder,    // a scratch folder on the usual disk
    full_disk, // `work` on a full tmpfs
    limited,   // a scratch folder, sheetnew run with a file size limit of 100 bytes
    as_nobody, // a scratch folder of root's, open to all, sheetnew run as nobody
    by_root,   // a scratch folder holding what only root can make (a device node)
};

struct Refusal {
    const char *name;
    Setting setting;
    // What lies in the folder beforehand; `elsewhere` is another folder.
    void (*make)(const std::string &dir, const std::string &elsewhere);
    const char *err;
    const char *err_for_a_user = nullptr; // where the permission bits speak first
};

void put(const std::string &path, const std::string &bytes, mode_t mode) {
    testsupport::write_file(path, bytes);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Not starting as the blank form does, so that each byte put back shows.
const std::string filled = "TR\r\ndata.txt\r\napple\r\npear\r\n";

const Refusal refusals[] = {
    {"no_form_on_a_full_disk", Setting::full_disk, [](const std::string &, const std::string &) {},
     "sheetnew: odrform.txt: No space left on device\n"},
    {"empty_form_on_a_full_disk", Setting::full_disk,
     [](const std::string &d, const std::string &) { put(d + "/odrform.txt", "", 0600); },
     "sheetnew: odrform.txt: No space left on device\n"},
    // The limit binds standard error's file too, which the message fits in.
    {"no_form_under_a_size_limit", Setting::limited,
     [](const std::string &, const std::string &) {}, "sheetnew: odrform.txt: File too large\n"},
    {"short_form_under_a_size_limit", Setting::limited,
     [](const std::string &d, const std::string &) { put(d + "/odrform.txt", filled, 0640); },
     "sheetnew: odrform.txt: File too large\n"},
    {"long_form_under_a_size_limit", Setting::limited,
     [](const std::string &d, const std::string &) {
         put(d + "/odrform.txt", filled + std::string(300, '#'), 0604);
     },
     "sheetnew: odrform.txt: File too large\n"},
    {"folder_that_refuses_new_files", Setting::as_nobody,
     [](const std::string &, const std::string &) {}, "sheetnew: odrform.txt: Permission denied\n"},
    // Nor may the form be looked for, in a folder that its user cannot search.
    {"folder_that_cannot_be_searched", Setting::as_nobody,
     [](const std::string &d, const std::string &) { ASSERT_EQ(chmod(d.c_str(), 0776), 0); },
     "sheetnew: odrform.txt: Permission denied\n"},
    // A form that may be written but not read could not be put back.
    {"form_that_cannot_be_read", Setting::as_nobody,
     [](const std::string &d, const std::string &) { put(d + "/odrform.txt", filled, 0622); },
     "sheetnew: odrform.txt: Permission denied\n"},
    {"dangling_link", Setting::folder,
     [](const std::string &d, const std::string &e) {
         ASSERT_EQ(symlink((e + "/gone.txt").c_str(), (d + "/odrform.txt").c_str()), 0);
     },
     "sheetnew: odrform.txt: is a symbolic link\n"},
    {"link_to_a_file_elsewhere", Setting::folder,
     [](const std::string &d, const std::string &e) {
         put(e + "/mine.txt", filled, 0644);
         ASSERT_EQ(symlink((e + "/mine.txt").c_str(), (d + "/odrform.txt").c_str()), 0);
     },
     "sheetnew: odrform.txt: is a symbolic link\n"},
    // A link to a file that may not be written is still a link.
    {"link_to_a_read_only_file", Setting::folder,
     [](const std::string &d, const std::string &e) {
         put(e + "/mine.txt", filled, 0444);
         ASSERT_EQ(symlink((e + "/mine.txt").c_str(), (d + "/odrform.txt").c_str()), 0);
     },
     "sheetnew: odrform.txt: is a symbolic link\n"},
    // Another name of the same file: writing the form would write that file.
    {"hard_link_to_a_file_elsewhere", Setting::folder,
     [](const std::string &d, const std::string &e) {
         put(e + "/other.txt", "keep\n", 0644);
         ASSERT_EQ(link((e + "/other.txt").c_str(), (d + "/odrform.txt").c_str()), 0);
     },
     "sheetnew: odrform.txt: has other links\n"},
    {"hard_link_in_the_same_folder", Setting::folder,
     [](const std::string &d, const std::string &) {
         put(d + "/other.txt", "keep\n", 0644);
         ASSERT_EQ(link((d + "/other.txt").c_str(), (d + "/odrform.txt").c_str()), 0);
     },
     "sheetnew: odrform.txt: has other links\n"},
    {"link_to_dev_null", Setting::folder,
     [](const std::string &d, const std::string &) {
         ASSERT_EQ(symlink("/dev/null", (d + "/odrform.txt").c_str()), 0);
     },
     "sheetnew: odrform.txt: is a symbolic link\n"},
    {"link_to_itself", Setting::folder,
     [](const std::string &d, const std::string &) {
         ASSERT_EQ(symlink("odrform.txt", (d + "/odrform.txt").c_str()), 0);
     },
     "sheetnew: odrform.txt: is a symbolic link\n"},
    // A folder or a FIFO is named by what it is, whatever its write bits.
    {"directory", Setting::folder,
     [](const std::string &d, const std::string &) {
         ASSERT_EQ(mkdir((d + "/odrform.txt").c_str(), 0755), 0);
     },
     "sheetnew: odrform.txt: Is a directory\n"},
    {"read_only_directory", Setting::folder,
     [](const std::string &d, const std::string &) {
         ASSERT_EQ(mkdir((d + "/odrform.txt").c_str(), 0555), 0);
     },
     "sheetnew: odrform.txt: Is a directory\n"},
    {"fifo_without_reader", Setting::folder,
     [](const std::string &d, const std::string &) {
         ASSERT_EQ(mkfifo((d + "/odrform.txt").c_str(), 0644), 0);
     },
     "sheetnew: odrform.txt: No such device or address\n"},
    {"device", Setting::by_root,
     [](const std::string &d, const std::string &) {
         ASSERT_EQ(mknod((d + "/odrform.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
             << "a copy of /dev/null";
     },
     "sheetnew: odrform.txt: not a regular file\n"},
    {"fifo_without_write_bits", Setting::folder,
     [](const std::string &d, const std::string &) {
         ASSERT_EQ(mkfifo((d + "/odrform.txt").c_str(), 0444), 0);
     },
     "sheetnew: odrform.txt: No such device or address\n",
     "sheetnew: odrform.txt: Permission denied\n"},
};

void PrintTo(const Refusal &row, std::ostream *os) {
    *os << row.name;
}

class SheetnewRefused : public testing::TestWithParam<Refusal> {};

// The folder is left as it was, byte for byte, and so is the other one.
TEST_P(SheetnewRefused, SaysWhyInOneLineAndChangesNothing) {
    const Refusal &row = GetParam();
    std::optional<SmallDisk> disk;
    Scratch folder, elsewhere;
    std::string dir = folder.path();
    testsupport::Command command{SHEETNEW_EXE, {}, dir, "", {}, 10};
    if (row.setting == Setting::full_disk) {
        disk.emplace();
        if (!disk->refused().empty())
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk->refused();
        dir = command.cwd = disk->work();
    } else if (row.setting == Setting::limited) {
        command.args = {"--fsize=100", SHEETNEW_EXE};
        command.program = "/usr/bin/prlimit"; // util-linux
    } else if (row.setting == Setting::by_root) {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can make a device node";
    } else if (row.setting == Setting::as_nobody) {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can run sheetnew as nobody";
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        command.args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", SHEETNEW_EXE};
        command.program = "/usr/bin/setpriv"; // util-linux
    }
    row.make(dir, elsewhere.path());
    if (disk)
        disk->fill();
    auto before = contents(dir), others = contents(elsewhere.path());

    Result r = testsupport::run(command);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, geteuid() != 0 && row.err_for_a_user ? row.err_for_a_user : row.err);
    EXPECT_EQ(contents(dir), before);
    EXPECT_EQ(contents(elsewhere.path()), others);
}

INSTANTIATE_TEST_SUITE_P(Sheetnew, SheetnewRefused, testing::ValuesIn(refusals),
                         [](const auto &info) { return std::string(info.param.name); });

// A FIFO that someone reads is not written to either.
TEST(Sheetnew, WritesNothingIntoAFifoThatIsRead) {
    Scratch dir;
    ASSERT_EQ(mkfifo(dir.file("odrform.txt").c_str(), 0644), 0);
    int reader = open(dir.file("odrform.txt").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(reader, -1);
    Result r = sheetnew(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sheetnew: odrform.txt: not a regular file\n");
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO got the form";
    close(reader);
}

// A form rewritten in place takes no room beyond what it has.
TEST(Sheetnew, RewritesAFilledInFormOnAFullDisk) {
    SmallDisk disk;
    if (!disk.refused().empty())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << disk.refused();
    std::string form = disk.work() + "/odrform.txt";
    put(form, filled, 0640);
    disk.fill();
    ino_t before = stat_of(form).st_ino;
    Result r = testsupport::run({SHEETNEW_EXE, {}, disk.work(), "", {}, 10});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testsupport::read_file(form), blank_form);
    EXPECT_EQ(stat_of(form).st_ino, before);
}

} // namespace
