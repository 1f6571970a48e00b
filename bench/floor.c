// The floor: starts the chain's tools one after another with posix_spawnp
// and waits for each, doing nothing else. No runner can do less.
//   floor TOOL [ARG...] [-- TOOL [ARG...]]...
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv) {
    int i = 1;
    while (i < argc) {
        int end = i;
        while (end < argc && strcmp(argv[end], "--") != 0)
            end++;
        argv[end] = NULL;
        pid_t pid;
        int status;
        if (posix_spawnp(&pid, argv[i], NULL, NULL, argv + i, environ) == 0)
            waitpid(pid, &status, 0);
        i = end + 1;
    }
    return 1;
}
