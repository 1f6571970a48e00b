// peakrss: runs a command and writes to OUTFILE the peak resident memory, in
// kB, of that process alone, and beside it the anonymous part of what is
// resident as it exits: the memory the run costs the system, where the rest
// is the program file's pages, shared with the page cache. GNU time and
// wait4() report the maximum over the process and the children it waited
// for, which for a runner is whichever tool was largest; so the command runs
// traced, and its VmHWM and RssAnon are read from /proc at the moment it
// exits, while its memory still exists.
//   peakrss OUTFILE COMMAND [ARG...]
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

// The kB of VmHWM and RssAnon from /proc/PID/status; -1 where not found.
static void memory(pid_t pid, long *peak, long *anon) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *fp = fopen(path, "r");
    if (fp == NULL)
        return;
    char line[256];
    while (fgets(line, sizeof line, fp) != NULL)
        if (sscanf(line, "VmHWM: %ld kB", peak) != 1)
            sscanf(line, "RssAnon: %ld kB", anon);
    fclose(fp);
}

static int wait_for(pid_t pid, int *status) {
    int got;
    while ((got = waitpid(pid, status, 0)) == -1 && errno == EINTR) {
    }
    return got;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: peakrss OUTFILE COMMAND [ARG...]\n");
        return 2;
    }
    pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }
    int status;
    if (pid == -1 || wait_for(pid, &status) == -1 || !WIFSTOPPED(status)) {
        fprintf(stderr, "peakrss: %s did not start\n", argv[2]);
        return 2;
    }
    // The stop after execve: from here on, stop once more as it exits. A
    // later execve (a script's interpreter) is a stop of its own too, not a
    // SIGTRAP that would kill the program.
    long options = PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    ptrace(PTRACE_SETOPTIONS, pid, NULL, (void *)options);
    ptrace(PTRACE_CONT, pid, NULL, NULL);
    long kb = -1, anon = -1;
    while (wait_for(pid, &status) != -1 && WIFSTOPPED(status)) {
        int sig = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            memory(pid, &kb, &anon);
        else if (status >> 16 == 0)
            sig = WSTOPSIG(status); // a signal, not an event: it goes on to the program
        ptrace(PTRACE_CONT, pid, NULL, (void *)(long)sig);
    }
    FILE *out = fopen(argv[1], "w");
    if (out == NULL || fprintf(out, "%ld %ld\n", kb, anon) < 0 || fclose(out) != 0) {
        perror(argv[1]);
        return 2;
    }
    return kb < 0 || anon < 0 ? 2 : 0;
}
