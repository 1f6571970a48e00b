// --help, --version and the arguments that are not used, on the three
// programs, each run where a filled-in form lies beside it, the same on every
// platform; each platform's test turns the steps into what its streams carry.
#pragma once

#include "argrun_cases.h"
#include "sheetrun_cases.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace option_cases {

using sheetrun_cases::closing;
using sheetrun_cases::opening;
using sheetrun_cases::tool;
using teststeps::Steps;

const std::string filled_in =
    sheetrun_cases::form("TR", "data.txt\r\napple\r\npear\r\n" + sheetrun_cases::stars + "\r\n");
const Steps tr_order =
    opening + tool("ref data.txt apple") + tool("tr temp.txt apple pear") + closing;

struct Option {
    const char *name;
    const char *program;
    std::vector<std::string> args;
    std::string out; // with "\n" line ends; for a usage, what it begins with
    bool usage;      // a usage, which names the program's manual page too
    std::string err; // with "\n" line ends
    int status;
    Steps steps;                     // what ran; empty: nothing
    std::optional<std::string> form; // what odrform.txt holds after; none: gone
};

inline std::string version_of(const char *program) {
    return std::string(program) + " (formchain) " FORMCHAIN_VERSION "\n";
}

// An option that answers alone: the form as it was, nothing run.
inline Option alone(const char *name, const char *program, std::vector<std::string> args,
                    std::string out, int status = 0) {
    return {name, program, std::move(args), std::move(out), false, "", status, {}, filled_in};
}

// --help's usage, which begins with the program's name.
inline Option usage(const char *name, const char *program, const char *shown,
                    std::vector<std::string> args) {
    return {name, program, std::move(args), "usage: " + std::string(shown) + "\n", true, "",
            0,    {},      filled_in};
}

// Arguments that are not used, which is said; the run goes on as without them.
inline Option not_used(const char *name, const char *program, const char *shown,
                       std::vector<std::string> args, Steps steps,
                       std::optional<std::string> form) {
    std::string err = std::string(shown) + ": takes no arguments; " + std::to_string(args.size()) +
                      " given, not used\n";
    std::string out = teststeps::expected_out(steps);
    return {name, program, std::move(args), out, false, err, 1, steps, std::move(form)};
}

const Option cases[] = {
    alone("sheetnew_version", SHEETNEW_EXE, {"--version"}, version_of("sheetnew")),
    usage("sheetnew_help", SHEETNEW_EXE, "sheetnew", {"--help"}),
    // Only the first argument is an option: whatever follows it is not read.
    usage("sheetnew_help_before_more", SHEETNEW_EXE, "sheetnew", {"--help", "TR"}),
    not_used("sheetnew_other_arguments", SHEETNEW_EXE, "sheetnew", {"-h", "--help"}, {},
             sheetrun_cases::blank_form),
    alone("sheetrun_version", SHEETRUN_EXE, {"--version"}, version_of("sheetrun")),
    usage("sheetrun_help", SHEETRUN_EXE, "sheetrun", {"--help"}),
    not_used("sheetrun_other_arguments", SHEETRUN_EXE, "sheetrun", {"EZ", "--version"}, tr_order,
             std::nullopt),
    alone("argrun_version", ARGRUN_EXE, {"--version"}, version_of("argrun")),
    // argrun's --help is its banner, with the banner's status.
    alone("argrun_help", ARGRUN_EXE, {"--help"}, argrun_cases::banner, 1),
};

inline void PrintTo(const Option &c, std::ostream *os) {
    *os << c.name;
}

} // namespace option_cases
