// sheetnew: writes a blank order form, odrform.txt, for the user to fill in.
#include "diag.h"
#include "orderform.h"
#include "program.h"

#include <string>
#include <vector>

namespace {

// What --help prints.
const std::vector<std::string> usage = {
    "usage: sheetnew",
    "Writes a blank order form, odrform.txt, in the current directory, over one",
    "that is there, to fill in and run with sheetrun.",
    "Takes no arguments. Its manual: sheetnew(1), or man/sheetnew.html on Windows.",
};

} // namespace

int main(int argc, char **argv) {
    if (!program::start("sheetnew"))
        return 1;

    // --help and --version answer alone: no form is written.
    if (program::answered(argc, argv, usage))
        return 0;
    // Any other argument is not used, as on DOS, and the user is told.
    if (argc > 1)
        diag::warnx("takes no arguments; %d given, not used", argc - 1);

    // Open the form in place, or create it.
    std::string why;
    orderform::Rewrite form;
    if (!form.open(why)) {
        diag::warnx("%s: %s", orderform::form_name, why.c_str());
        return 1;
    }

    // The eight template lines, each ending in CR LF as DOS text does.
    std::string text;
    for (const char *line : orderform::template_lines)
        text += std::string(line) + "\r\n";

    // Write them over the form and close it. A failure (a full disk, a
    // file size limit) leaves the folder as it was.
    if (!form.replace(text, why))
        diag::warnx("%s: %s", orderform::form_name, why.c_str());

    // The exit status is 1 after every run: callers rely on it.
    return 1;
}
