// argrun: runs the tool chain for an order given on the command line:
//   argrun EZ filename keyword   or   argrun TR filename keyword1 keyword2
#include "chain.h"
#include "program.h"

#include <string>

using chain::run;
using program::print;

namespace {

const char *const banner[] = {
    "**********************************",
    "** Order Form for Command Line. **",
    "** Please tune next sample. ******",
    "**********************************",
    "Usage : argrun EZ filename.txt keyword ",
    "",
    "Usage : argrun TR filename.txt keyword1 kewword2 ",
    "**********************************",
    "** Please write correctly.  ******",
    "**********************************",
};

} // namespace

int main(int argc, char **argv) {
    if (!program::start("argrun"))
        return 1;
    // --version answers alone; --help, as any order it cannot run, gets the
    // banner below.
    if (program::asked(argc, argv) == program::Asked::version) {
        print(program::version_line());
        return 0;
    }
    // Only the operation's first letter counts, in either case.
    const char letter = argc > 1 ? argv[1][0] : '\0';
    const bool ez = letter == 'E' || letter == 'e';
    const bool tr = letter == 'T' || letter == 't';
    // A TR order without its second keyword gets the banner too, before
    // anything has run, rather than a half-built tr line.
    if (argc < 4 || (tr && argc < 5)) {
        for (const char *line : banner)
            print(line);
        return 1;
    }

    // Sweep up after an earlier run, then give the user one pause.
    run(chain::argrun_cleanup_line);
    print("Before files sweeped.");
    run(chain::pause_line);

    // ref, then ez or tr for the operation.
    run(chain::ref_line(argv[2], argv[3]));
    if (ez)
        run(chain::ez_line(argv[3]));
    // argrun's tr line, alone of its tool lines, ends in a newline.
    if (tr)
        run(chain::tr_line(argv[3], argv[4]), chain::newline);

    // Clear away the intermediate file and show what is left.
    print("Process Finished.");
    run(chain::del_line(chain::temp_file));
    chain::run_listing();
    run(chain::pause_line, chain::newline);

    // The exit status is 1 after every run: callers rely on it.
    return 1;
}
