// argrun: runs the tool chain for an order given on the command line:
//   argrun EZ filename keyword   or   argrun TR filename keyword1 keyword2
#include "chain.h"
#include "program.h"

#include <cstdio>
#include <string>

using chain::run;

static const char *const banner[] = {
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

enum class Operation { none, ez, tr };

// Only the operation's first letter counts, in either case.
static Operation operation_of(const char *word) {
    switch (word[0]) {
    case 'E':
    case 'e':
        return Operation::ez;
    case 'T':
    case 't':
        return Operation::tr;
    default:
        return Operation::none;
    }
}

static void to_stdout(const char *text) {
    program::print_line(stdout, text);
}

int main(int argc, char **argv) {
    if (!program::start("argrun"))
        return 1;

    // A TR order without its second keyword gets the banner too, before
    // anything has run, rather than a half-built tr line.
    Operation operation = argc > 1 ? operation_of(argv[1]) : Operation::none;
    if (argc < 4 || (operation == Operation::tr && argc < 5)) {
        for (const char *line : banner)
            to_stdout(line);
        return 1;
    }

    // Sweep up after an earlier run, then give the user one pause.
    run(chain::argrun_cleanup_line);
    to_stdout("Before files sweeped.");
    run(chain::pause_line);

    // ref, then ez or tr for the operation.
    run(chain::ref_line(argv[2], argv[3]));
    if (operation == Operation::ez)
        run(chain::ez_line(argv[3]));
    // argrun's tr line, alone of its tool lines, ends in a newline.
    if (operation == Operation::tr)
        run(chain::tr_line(argv[3], argv[4]), chain::newline);

    // Clear away the intermediate file and show what is left.
    to_stdout("Process Finished.");
    run(chain::del_line(chain::temp_file));
    chain::run_listing();
    run(chain::pause_line, chain::newline);

    // The exit status is 1 after every run: callers rely on it.
    return 1;
}
