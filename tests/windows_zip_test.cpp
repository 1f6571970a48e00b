// The programs as a user unpacks them from the zip, in a folder of their own
// with nothing of the build tree beside them, under Wine.
#include "argrun_cases.h"
#include "sheetrun_cases.h"
#include "windows_support.h"

#include <gtest/gtest.h>

#include <windows.h>

using testsupport::Recorded;
using testsupport::Scratch;
using namespace wintest;

namespace {

// Its name is outside ASCII, which std::filesystem would take for the ANSI
// code page; Windows itself reads it as UTF-8, the test's code page.
std::string full_path(const char *path) {
    char full[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    // On success n is the length without the final null, so it is below the buffer size. A larger
    // n is the size that would be needed, and 0 is a failure; both leave the path as it was given.
    return n > 0 && n < sizeof full ? std::string(full, n) : path;
}

// Made absolute because each program runs in a scratch folder, from which a relative path would
// lead elsewhere.
const std::string unpacked = full_path(UNPACKED_DIR);

Recorded run_recorded(const std::string &program, const Lines &args, const Scratch &dir) {
    // With COMSPEC naming the recorder, the commands a program hands to its interpreter are
    // logged, and the tests read them back from run.commands.
    return testsupport::run_recorded(
        {unpacked + "\\" + program, args, dir.path(), "", {{"COMSPEC", native(RECORDER_EXE)}}, 20});
}

TEST(UnpackedZip, SheetnewWritesTheBlankForm) {
    Scratch dir;
    Recorded run = run_recorded("sheetnew.exe", {}, dir);
    // Status 1 is expected of every run in these tests, so here it is no sign of failure.
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(dir.read("odrform.txt"), sheetrun_cases::blank_form);
}

TEST(UnpackedZip, ArgrunPrintsItsBanner) {
    Scratch dir;
    Recorded run = run_recorded("argrun.exe", {}, dir);
    EXPECT_EQ(run.result.status, 1);
    EXPECT_EQ(run.result.out, crlf(argrun_cases::banner));
    EXPECT_EQ(run.commands, Lines{});
}

TEST(UnpackedZip, ArgrunHandsOnArgumentsInAnyScript) {
    Scratch dir;
    Recorded run = run_recorded("argrun.exe", {"TR", "日本.txt", "Ωmega", "привет😀"}, dir);
    EXPECT_EQ(run.result.status, 1);
    // The first keyword goes to both ref and tr. The second goes to tr alone, which works on
    // temp.txt, where ref keeps the matching lines.
    EXPECT_EQ(run.commands,
              (Lines{"cleanup 20", "pause", "ref 日本.txt Ωmega", "tr temp.txt Ωmega привет😀",
                     "del temp.txt", "dir *.txt | more", "pause"}));
    // Each command is echoed after "> " in the order recorded above; the two lines without that
    // mark are messages between the commands.
    EXPECT_EQ(run.result.out, "> cleanup 20\r\n"
                              "Before files sweeped.\r\n"
                              "> pause\r\n"
                              "> ref 日本.txt Ωmega\r\n"
                              "> tr temp.txt Ωmega привет😀\r\n"
                              "Process Finished.\r\n"
                              "> del temp.txt\r\n"
                              "> dir *.txt | more\r\n"
                              "> pause\r\n");
    EXPECT_EQ(run.result.err, "");
}

TEST(UnpackedZip, SheetrunReadsAUtf16Form) {
    Scratch dir;
    dir.write("odrform.txt", encodings::utf16(u"*\r\nEZ\r\ncafé 日本.txt\r\nΩmega\r\n", true));
    Recorded run = run_recorded("sheetrun.exe", {}, dir);
    EXPECT_EQ(run.result.status, 1);
    // The form's rows decide the order: EZ picks ez, the next row is the file, its space kept, and
    // the last the keyword. They are recorded as UTF-8 although the form is UTF-16.
    EXPECT_EQ(run.commands,
              (Lines{"cleanup 30", "pause", "ref café 日本.txt Ωmega", "pause", "ez temp.txt Ωmega",
                     "del odrform.txt", "del temp.txt", "dir *.txt | more", "pause"}));
    EXPECT_EQ(run.result.err, "");
}

} // namespace
