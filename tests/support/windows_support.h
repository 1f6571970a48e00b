// What the Windows tests share: paths Wine can follow from any directory, the
// text-mode view of expected output and of the lines cmd.exe gets, and runs
// against the recording interpreter.
#pragma once

#include "process.h"
#include "steps.h"

#include <filesystem>
#include <string>
#include <vector>

namespace wintest {

using Lines = std::vector<std::string>;

// The build tree's paths come in POSIX form, which Wine resolves on the
// current drive; a program in a scratch directory on another drive needs
// them whole. They are UTF-8, as the tests' code page is, which a path made
// from a plain string would take for the C runtime's own code page.
inline std::string native(const std::string &path) {
    return std::filesystem::absolute(std::filesystem::u8path(path)).make_preferred().u8string();
}

using testsupport::crlf;

// Standard output as the text-mode stream writes it.
inline std::string expected_out_crlf(const teststeps::Steps &steps) {
    return crlf(teststeps::expected_out(steps));
}

// The closing newline never reaches cmd.exe: the interpreter call drops it.
inline Lines expected_cmd_lines(const teststeps::Steps &steps) {
    Lines lines;
    for (const std::string &line : teststeps::expected_lines(steps))
        lines.push_back(teststeps::without_newline(line));
    return lines;
}

// Runs `program` in `dir` with COMSPEC at the recording interpreter.
inline testsupport::Recorded run_recorded(const std::string &program, const Lines &args,
                                          const testsupport::Scratch &dir) {
    return testsupport::run_recorded(
        {native(program), args, dir.path(), "", {{"COMSPEC", native(RECORDER_EXE)}}, 20});
}

} // namespace wintest
