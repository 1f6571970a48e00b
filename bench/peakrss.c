// peakrss: runs a command and writes to OUTFILE the peak resident memory, in
// kB, of that process alone. GNU time and wait4() report the maximum over the
// process and the children it waited for, which for a runner is whichever
// tool was largest; so the command runs traced, and its VmHWM is read from
// /proc at the moment it exits, while its memory still exists.
//   peakrss [-m MAPSFILE] OUTFILE COMMAND [ARG...]
// With -m, MAPSFILE gets a line for each of its mappings at that moment:
// the resident kB, the permissions and the name (the file, [heap], [stack],
// or nothing for anonymous memory), from /proc/PID/smaps.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static long vmhwm(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *fp = fopen(path, "r");
    if (fp == NULL)
        return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, fp) != NULL)
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    fclose(fp);
    return kb;
}

static void write_maps(pid_t pid, const char *maps) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/smaps", (int)pid);
    FILE *fp = fopen(path, "r");
    FILE *out = fopen(maps, "w");
    if (fp == NULL || out == NULL) {
        perror(fp == NULL ? path : maps);
        exit(2);
    }
    char line[4352], perms[8] = "", name[4096] = "";
    long kb;
    while (fgets(line, sizeof line, fp) != NULL) {
        int at = 0;
        if (sscanf(line, "%*x-%*x %7s %*s %*s %*s%n", perms, &at) == 1 && at > 0) {
            name[0] = '\0';
            sscanf(line + at, " %4095[^\n]", name);
        } else if (sscanf(line, "Rss: %ld kB", &kb) == 1) {
            fprintf(out, "%ld %s %s\n", kb, perms, name);
        }
    }
    fclose(fp);
    if (fclose(out) != 0) {
        perror(maps);
        exit(2);
    }
}

static int wait_for(pid_t pid, int *status) {
    int got;
    while ((got = waitpid(pid, status, 0)) == -1 && errno == EINTR) {
    }
    return got;
}

int main(int argc, char **argv) {
    const char *maps = NULL;
    if (argc > 2 && strcmp(argv[1], "-m") == 0) {
        maps = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: peakrss [-m MAPSFILE] OUTFILE COMMAND [ARG...]\n");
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
    long kb = -1;
    while (wait_for(pid, &status) != -1 && WIFSTOPPED(status)) {
        int sig = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kb = vmhwm(pid);
            if (maps != NULL)
                write_maps(pid, maps);
        } else if (status >> 16 == 0)
            sig = WSTOPSIG(status); // a signal, not an event: it goes on to the program
        ptrace(PTRACE_CONT, pid, NULL, (void *)(long)sig);
    }
    FILE *out = fopen(argv[1], "w");
    if (out == NULL || fprintf(out, "%ld\n", kb) < 0 || fclose(out) != 0) {
        perror(argv[1]);
        return 2;
    }
    return kb < 0 ? 2 : 0;
}
