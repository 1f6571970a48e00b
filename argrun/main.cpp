// argrun: runs the tool chain for an order given on the command line:
//   argrun EZ filename keyword   or   argrun TR filename keyword1 keyword2
#include "chain.h"
#include "diag.h"
#include "interpreter.h"
#include "startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using chain::run;

static const char *const banner[] = {
    "**********************************\n",
    "** Order Form for Command Line. **\n",
    "** Please tune next sample. ******\n",
    "**********************************\n",
    "Usage : argrun EZ filename.txt keyword \n",
    "\n",
    "Usage : argrun TR filename.txt keyword1 kewword2 \n",
    "**********************************\n",
    "** Please write correctly.  ******\n",
    "**********************************\n",
};

static bool is_tr(const char *operation) {
    return operation[0] == 'T' || operation[0] == 't';
}

int main(int argc, char **argv) {
    diag::setprogname("argrun");
    // Before anything is opened, so that no file becomes a standard stream.
    if (int why = startup::open_standard_descriptors()) {
        diag::warnx("/dev/null: %s", std::strerror(why));
        return 1;
    }
    interpreter::setup_stdout();
    // What is still buffered at the end goes out then, and is checked too.
    std::atexit([] { diag::check_stdout(); });

    // A TR order without its second keyword gets the banner too, before
    // anything has run, rather than a half-built tr line.
    if (argc < 4 || (is_tr(argv[1]) && argc < 5)) {
        for (const char *piece : banner)
            std::fputs(piece, stdout);
        return 1;
    }

    // 1-3. Sweep up after an earlier run, then give the user one pause.
    run("cleanup 20");
    std::fputs("Before files sweeped.\n", stdout);
    run("pause");

    // 4. ref.
    run(chain::ref_line(argv[2], argv[3]));

    // 5-7. Only the operation's first letter counts, in either case.
    char checkcmd[257];
    std::snprintf(checkcmd, sizeof checkcmd, "%s", argv[1]);
    if (checkcmd[0] == 'E' || checkcmd[0] == 'e') {
        run(chain::ez_line(argv[3]));
    }
    if (is_tr(checkcmd)) {
        // argrun's tr line, alone of its tool lines, ends in a newline.
        run(chain::tr_line(argv[3], argv[4]) + "\n");
    }

    // 8-11. Clear away the intermediate file and show what is left.
    std::fputs("Process Finished.\n", stdout);
    run("del temp.txt");
    run("dir *.txt | more");
    run("pause\n");

    // 12. The exit status is 1 after every run: callers rely on it.
    return 1;
}
