// sheetrun: reads the order form, odrform.txt, and runs the chain of tools for
// it, showing each tool's command line and pausing before it; then deletes the
// form and temp.txt and lists the text files that are left.
#include "chain.h"
#include "diag.h"
#include "orderform.h"
#include "program.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using chain::run;
using orderform::Operation;
using program::print;

namespace {

// The user sees each tool's command line and can look at it before it runs.
void echo_pause_run(const std::string &line) {
    chain::echo(line);
    run(chain::pause_line);
    run(line);
}

// The form's one trap: the rest of a line longer than a piece is read as the
// next value. The user is told of the piece read last, in characters, as the
// pieces are counted.
void tell_if_spilled(const orderform::Reader &form, const char *role) {
    const orderform::Place &at = form.piece();
    if (at.before > 0)
        diag::warnx("%s: line %lld is longer than %lld characters; the rest is read as the %s",
                    orderform::form_name, at.line, at.before - 1, role);
}

// The next value into `buf`, as field_read reads it, the user told when its
// line spilled; false when the form had ended.
bool read_value(orderform::Reader &form, orderform::Buffer &buf, const char *role) {
    if (!orderform::field_read(form, buf))
        return false;
    tell_if_spilled(form, role);
    return true;
}

// What --help prints.
const std::vector<std::string> usage = {
    "usage: sheetrun",
    "Runs the order written on odrform.txt in the current directory: cleanup,",
    "then ref and ez or tr, each shown and paused before; then deletes the form.",
    "Takes no arguments. Its manual: sheetrun(1), or man/sheetrun.html on Windows.",
};

} // namespace

int main(int argc, char **argv) {
    if (!program::start("sheetrun"))
        return 1;

    // --help and --version answer alone: no form is read, nothing runs.
    if (program::answered(argc, argv, usage))
        return 0;
    // Any other argument is not used, as on DOS, and the user is told.
    if (argc > 1)
        diag::warnx("takes no arguments; %d given, not used", argc - 1);

    orderform::Buffer buf = {}, cmd = {}, filename = {}, keyword = {}, keyword2 = {};

    // Sweep away what an earlier run left.
    run(chain::sheetrun_cleanup_line);
    print("Before files sweeped.");

    // The form is read whole, and closed, before any of it is used. Without
    // a readable form nothing more runs, and the form is kept.
    std::string bytes, why;
    if (!orderform::read_form(bytes, why)) {
        diag::warnx("%s: %s", orderform::form_name, why.c_str());
        return 1;
    }
    orderform::Reader form(std::move(bytes));
    // Known before any of it is used, as it is converted through at once: a
    // form that converts only in part reads as though it ended there.
    if (!form.trouble().empty())
        diag::warnx("%s: %s", orderform::form_name, form.trouble().c_str());

    // The order. A line missing from the form is not an empty value:
    // the steps that need it are left out.
    const char *missing = nullptr;
    if (orderform::header_skip(form, buf, cmd))
        tell_if_spilled(form, "operation line");
    else
        missing = "no operation line";
    if (missing == nullptr && !read_value(form, filename, "file name"))
        missing = "no file name line";
    if (missing == nullptr && !read_value(form, keyword, "keyword"))
        missing = "no keyword line";
    Operation operation = orderform::operation(cmd);

    // ref.
    if (missing != nullptr) {
        diag::warnx("%s: %s", orderform::form_name, missing);
    } else {
        echo_pause_run(chain::ref_line(filename, keyword));
    }

    // ez, for an EZ order.
    if (operation == Operation::ez && missing == nullptr) {
        echo_pause_run(chain::ez_line(keyword));
    }

    // tr, for a TR order; only now is the second keyword read.
    if (operation == Operation::tr && missing == nullptr) {
        if (!read_value(form, keyword2, "second keyword")) {
            diag::warnx("%s: no second keyword line", orderform::form_name);
        } else {
            echo_pause_run(chain::tr_line(keyword, keyword2));
        }
    }

    // Clean up and show what is left.
    run(chain::del_line(orderform::form_name));
    print("Process Finished.");
    run(chain::del_line(chain::temp_file));
    chain::run_listing();
    run(chain::pause_line, chain::newline);

    // The exit status is 1 after every run: callers rely on it.
    return 1;
}
