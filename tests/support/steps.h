// A run against the recording interpreter as it shows: the program's own
// messages, and the command lines it hands on, for which the recorder prints
// "> LINE". Each platform's test turns these into what its streams carry.
#pragma once

#include <string>
#include <vector>

namespace teststeps {

using Lines = std::vector<std::string>;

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

inline std::string without_newline(std::string line) {
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// Standard output with "\n" line ends; a line handed on with its closing
// newline shows once, as the recorder ends every line it prints.
inline std::string expected_out(const Steps &steps) {
    std::string out;
    for (const Step &step : steps)
        out += step.is_command ? "> " + without_newline(step.text) + "\n" : step.text;
    return out;
}

// The lines as the program hands them to the interpreter call.
inline Lines expected_lines(const Steps &steps) {
    Lines lines;
    for (const Step &step : steps)
        if (step.is_command)
            lines.push_back(step.text);
    return lines;
}

} // namespace teststeps
