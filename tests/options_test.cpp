// The options and the arguments that are not used, as real processes with
// COMSPEC at the recording interpreter.
#include "option_cases.h"
#include "process.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::Scratch;

namespace {

using namespace option_cases;

class Options : public testing::TestWithParam<Option> {};

// An option answers alone: no form is touched and nothing runs.
TEST_P(Options, AnswerAloneOrAreSaidNotToBeUsed) {
    const Option &c = GetParam();
    Scratch dir;
    dir.write("odrform.txt", filled_in);
    dir.write("data.txt", "an apple a day\n");
    testsupport::Recorded run = testsupport::run_recorded(
        {c.program, c.args, dir.path(), "", {{"COMSPEC", RECORDER_EXE}}, 10});
    if (c.usage) {
        EXPECT_EQ(run.result.out.rfind(c.out, 0), 0u) << run.result.out;
        EXPECT_NE(run.result.out.find(c.out.substr(7, c.out.size() - 8) + "(1)"), std::string::npos)
            << run.result.out;
    } else {
        EXPECT_EQ(run.result.out, c.out);
    }
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_EQ(run.result.status, c.status);
    EXPECT_EQ(run.commands, teststeps::expected_lines(c.steps));
    if (c.form) {
        EXPECT_EQ(dir.read("odrform.txt"), *c.form);
    } else {
        EXPECT_FALSE(dir.exists("odrform.txt")) << "the run deleted the form";
    }
    EXPECT_EQ(dir.read("data.txt"), "an apple a day\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, Options, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
