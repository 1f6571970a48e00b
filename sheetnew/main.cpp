// sheetnew: writes a blank order form, odrform.txt, for the user to fill in.
#include "diag.h"
#include "orderform.h"
#include "startup.h"

#include <csignal>
#include <cstring>
#include <string>

int main() {
    diag::setprogname("sheetnew");
    // Before anything is opened, so that no file becomes a standard stream.
    if (int why = startup::open_standard_descriptors()) {
        diag::warnx("/dev/null: %s", std::strerror(why));
        return 1;
    }
#ifdef SIGXFSZ
    // A file size limit is then a write that fails, after which the form is
    // put back, rather than the end of the program with the form cut short.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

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
