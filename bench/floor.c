// The floors: a chain's steps made as plainly as C makes them, no runner being
// able to do less. Given only `spawn` steps it is the spawn-only floor, which
// starts the tools and does nothing else; given the lines, pauses, deletes
// and listing of the chain as well, it is the floor of the chain's own work,
// which a runner can beat only by leaving part of the chain out.
//   floor STEP [-- STEP]...
// Each STEP is one of
//   spawn TOOL ARG...  starts TOOL with posix_spawnp and waits for it
//   say TEXT...     writes the words and a newline
//   pause           writes the pause prompt and reads a byte of standard input
//   form FILE       reads FILE line by line and keeps it open, as sheetrun does
//   del FILE        deletes FILE
//   dir             lists the current folder's *.txt files: each one's size
//                   and local date, the folder's name and the bytes free
//   TOOL ARG...     finds TOOL through PATH, checking each candidate as a
//                   runner does, then starts it and waits for it
// Standard output is collected in 512 bytes and written before every tool
// and every pause, as the runners do it.
#include <dirent.h>
#include <fnmatch.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static char out[512];
static FILE *form;

static void say(char **words) {
    for (int i = 0; words[i] != NULL; i++)
        printf(i == 0 ? "%s" : " %s", words[i]);
    putchar('\n');
}

static void pause_for_key(void) {
    fputs("Press any key to continue . . .", stdout);
    fflush(stdout);
    char byte;
    if (read(STDIN_FILENO, &byte, 1) < 0)
        perror("floor: pause");
    putchar('\n');
}

static void read_form(const char *name) {
    form = fopen(name, "rb");
    if (form == NULL) {
        perror(name);
        return;
    }
    char line[256];
    while (fgets(line, sizeof line, form) != NULL) {
    }
}

static void list(void) {
    char folder[4096];
    printf(" Directory of %s\n\n", getcwd(folder, sizeof folder) != NULL ? folder : "");
    DIR *dir = opendir(".");
    if (dir == NULL) {
        perror("floor: dir");
        return;
    }
    const struct dirent *entry;
    while ((entry = readdir(dir)) != NULL) {
        struct stat st;
        struct tm when;
        if (fnmatch("*.txt", entry->d_name, 0) != 0 || stat(entry->d_name, &st) != 0)
            continue;
        localtime_r(&st.st_mtime, &when);
        printf("%-12s %10lld %02d-%02d-%04d\n", entry->d_name, (long long)st.st_size,
               when.tm_mon + 1, when.tm_mday, when.tm_year + 1900);
    }
    closedir(dir);
    struct statvfs fs;
    if (statvfs(".", &fs) == 0)
        printf("%llu bytes free\n", (unsigned long long)fs.f_bavail * fs.f_frsize);
}

// The first file in PATH's folders that is a regular file with an execute bit.
static int find(const char *name, char *path, size_t size) {
    const char *folders = getenv("PATH");
    while (folders != NULL) {
        const char *end = strchr(folders, ':');
        int length = end != NULL ? (int)(end - folders) : (int)strlen(folders);
        struct stat st;
        if (length > 0)
            snprintf(path, size, "%.*s/%s", length, folders, name);
        else
            snprintf(path, size, "./%s", name);
        if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0)
            return 0;
        folders = end != NULL ? end + 1 : NULL;
    }
    return -1;
}

// `search`: found and checked here first, otherwise by posix_spawnp.
static void start(char **argv, int search) {
    char path[4096];
    pid_t pid;
    int status, err;
    fflush(stdout);
    if (search)
        err = find(argv[0], path, sizeof path) != 0 ||
              posix_spawn(&pid, path, NULL, NULL, argv, environ) != 0;
    else
        err = posix_spawnp(&pid, argv[0], NULL, NULL, argv, environ) != 0;
    if (err) {
        fprintf(stderr, "floor: %s: not started\n", argv[0]);
        return;
    }
    waitpid(pid, &status, 0);
}

int main(int argc, char **argv) {
    setvbuf(stdout, out, _IOFBF, sizeof out);
    int i = 1;
    while (i < argc) {
        int end = i;
        while (end < argc && strcmp(argv[end], "--") != 0)
            end++;
        argv[end] = NULL;
        char **step = argv + i;
        if (strcmp(step[0], "spawn") == 0 && step[1] != NULL)
            start(step + 1, 0);
        else if (strcmp(step[0], "say") == 0)
            say(step + 1);
        else if (strcmp(step[0], "pause") == 0)
            pause_for_key();
        else if (strcmp(step[0], "form") == 0 && step[1] != NULL)
            read_form(step[1]);
        else if (strcmp(step[0], "del") == 0 && step[1] != NULL)
            unlink(step[1]);
        else if (strcmp(step[0], "dir") == 0)
            list();
        else
            start(step, 1);
        i = end + 1;
    }
    return 1;
}
