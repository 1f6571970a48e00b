// sheetnew: writes a blank order form, odrform.txt, for the user to fill in.
#include "diag.h"
#include "orderform.h"
#include "startup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main() {
    diag::setprogname("sheetnew");
    // Before anything is opened, so that no file becomes a standard stream.
    if (int why = startup::open_standard_descriptors()) {
        diag::warnx("/dev/null: %s", std::strerror(why));
        return 1;
    }

    // 1. Open the form, created or cut to length zero in place.
    std::string why;
    std::FILE *odrformfp = orderform::open_for_writing(why);
    if (odrformfp == nullptr) {
        diag::warnx("%s: %s", orderform::form_name, why.c_str());
        return 1;
    }

    // 2. The eight template lines, each ending in CR LF as DOS text does.
    for (const char *line : orderform::template_lines)
        std::fprintf(odrformfp, "%s\r\n", line);

    // 3. Close it; a full disk shows up here at the latest.
    int write_error = std::ferror(odrformfp) ? (errno != 0 ? errno : EIO) : 0;
    if (std::fclose(odrformfp) != 0 && write_error == 0)
        write_error = errno;
    if (write_error != 0)
        diag::warnx("%s: %s", orderform::form_name, std::strerror(write_error));

    // 4. The exit status is 1 after every run: callers rely on it.
    return 1;
}
