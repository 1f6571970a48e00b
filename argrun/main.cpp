// argrun: runs the tool chain for an order given on the command line:
//   argrun EZ filename keyword   or   argrun TR filename keyword1 keyword2
#include "interpreter.h"

#include <cstdio>
#include <string>

static const char *const prog = "argrun";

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

// The result of a command is never looked at; only a line that could not be
// handed on at all is worth a word, and then the sequence goes on regardless.
static void runline(const std::string &line) {
    interpreter::Outcome outcome = interpreter::run(line.c_str());
    if (!outcome.started)
        interpreter::print_line(stderr, interpreter::not_run_message(prog, outcome, line.c_str()));
}

int main(int argc, char **argv) {
    interpreter::setup_stdout();

    // A TR order without its second keyword gets the banner too, before
    // anything has run, rather than a half-built tr line.
    if (argc < 4 || (is_tr(argv[1]) && argc < 5)) {
        for (const char *piece : banner)
            std::fputs(piece, stdout);
        return 1;
    }

    // 1-3. Sweep up after an earlier run, then give the user one pause.
    runline("cleanup 20");
    std::fputs("Before files sweeped.\n", stdout);
    runline("pause");

    // 4. ref leaves the lines it picks in temp.txt for ez or tr. The line is
    // built whole, however long: the interpreter call refuses one that is too
    // long, which beats handing on a line cut short.
    std::string buf = std::string("ref ") + argv[2] + " " + argv[3];
    runline(buf);

    // 5-7. Only the operation's first letter counts, in either case.
    char checkcmd[257];
    std::snprintf(checkcmd, sizeof checkcmd, "%s", argv[1]);
    if (checkcmd[0] == 'E' || checkcmd[0] == 'e') {
        buf = std::string("ez temp.txt ") + argv[3];
        runline(buf);
    }
    if (is_tr(checkcmd)) {
        buf = std::string("tr temp.txt ") + argv[3] + " " + argv[4] + "\n";
        runline(buf);
    }

    // 8-11. Clear away the intermediate file and show what is left.
    std::fputs("Process Finished.\n", stdout);
    runline("del temp.txt");
    runline("dir *.txt | more");
    runline("pause\n");

    // 12. The exit status is 1 after every run: callers rely on it.
    return 1;
}
