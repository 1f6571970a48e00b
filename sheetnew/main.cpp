// sheetnew: writes a blank order form, odrform.txt, for the user to fill in.
#include "diag.h"
#include "orderform.h"
#include "program.h"

#include <string>

int main() {
    if (!program::start("sheetnew"))
        return 1;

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
