// alternate: runs commands in turn, one run of each after the other, and
// writes the wall time of every run. A busy machine changes speed over
// seconds; taken in turn, the commands see the same machine, where a series
// of one command's runs and then one of the next would not.
//   alternate WARMUP RUNS OUTFILE :: [PREPARE...] :: COMMAND... [:: COMMAND...]...
// Each round runs PREPARE (if any words are given), untimed, before each
// command; then the command with standard input from /dev/null, standard
// output to OUTFILE and standard error to /dev/null. After WARMUP rounds,
// RUNS rounds are timed; each timed run prints a line "COMMAND_INDEX SECONDS"
// (the first command is 0) to standard output.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { max_commands = 8 };

static void die(const char *what) {
    perror(what);
    exit(2);
}

// Runs argv to its end; -1 when it could not be started.
static int run(char **argv, const char *output) {
    pid_t pid = fork();
    if (pid == -1)
        die("fork");
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open("/dev/null", O_WRONLY);
        if (in == -1 || out == -1 || err == -1 || dup2(in, 0) == -1 || dup2(out, 1) == -1 ||
            dup2(err, 2) == -1)
            _exit(127);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status;
    if (waitpid(pid, &status, 0) == -1)
        die("waitpid");
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? -1 : 0;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
    if (argc < 7 || strcmp(argv[4], "::") != 0) {
        fprintf(stderr, "usage: alternate WARMUP RUNS OUTFILE :: [PREPARE...] :: COMMAND...\n");
        return 2;
    }
    int warmup = atoi(argv[1]), runs = atoi(argv[2]);
    const char *output = argv[3];
    // The word lists, each ended where its "::" was ("--" is the floor's).
    char **lists[max_commands + 1];
    int count = 0;
    for (int i = 4; i < argc && count <= max_commands; i++)
        if (strcmp(argv[i], "::") == 0) {
            argv[i] = NULL;
            lists[count++] = argv + i + 1;
        }
    char **prepare = lists[0][0] != NULL ? lists[0] : NULL;
    int commands = count - 1;
    if (commands < 1 || count > max_commands) {
        fprintf(stderr, "alternate: between 1 and %d commands\n", max_commands - 1);
        return 2;
    }
    for (int round = 0; round < warmup + runs; round++)
        for (int c = 0; c < commands; c++) {
            if (prepare != NULL && run(prepare, "/dev/null") != 0) {
                fprintf(stderr, "alternate: %s did not start\n", prepare[0]);
                return 2;
            }
            double start = now();
            int started = run(lists[c + 1], output);
            double took = now() - start;
            if (started != 0) {
                fprintf(stderr, "alternate: %s did not start\n", lists[c + 1][0]);
                return 2;
            }
            if (round >= warmup)
                printf("%d %.9f\n", c, took);
        }
    return 0;
}
