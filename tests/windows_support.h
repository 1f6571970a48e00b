// What the Windows tests share: paths Wine can follow from any directory, the
// text-mode view of expected output, and runs against the recording
// interpreter.
#pragma once

#include "process.h"

#include <filesystem>
#include <string>
#include <vector>

namespace wintest {

using Lines = std::vector<std::string>;

// The build tree's paths come in POSIX form, which Wine resolves on the
// current drive; a program in a scratch directory on another drive needs
// them whole.
inline std::string native(const std::string &path) {
    return std::filesystem::absolute(path).make_preferred().string();
}

// Text as a text-mode stream writes it on Windows, every newline as CR LF.
inline std::string crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

inline std::string without_newline(std::string line) {
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// A run as it shows: the program's own messages and the command lines it
// hands on, for which the recorder prints "> LINE".
struct Step {
    bool is_command;
    std::string text;
};
using Steps = std::vector<Step>;

inline Step say(std::string text) {
    return {false, std::move(text)};
}
inline Step command(std::string line) {
    return {true, std::move(line)};
}

inline Steps operator+(Steps a, const Steps &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string expected_out(const Steps &steps) {
    std::string out;
    for (const Step &step : steps)
        out += step.is_command ? "> " + without_newline(step.text) + "\n" : step.text;
    return crlf(out);
}

// The closing newline never reaches cmd.exe: the interpreter call drops it.
inline Lines expected_lines(const Steps &steps) {
    Lines lines;
    for (const Step &step : steps)
        if (step.is_command)
            lines.push_back(without_newline(step.text));
    return lines;
}

// Runs `program` in `dir` with COMSPEC at the recording interpreter.
inline testsupport::Recorded run_recorded(const std::string &program, const Lines &args,
                                          const testsupport::Scratch &dir) {
    return testsupport::run_recorded(
        {native(program), args, dir.path(), "", {{"COMSPEC", native(RECORDER_EXE)}}, 20});
}

} // namespace wintest
