// The listing's floor: the chain's tools started with posix_spawnp,
// temp.txt deleted, then `dir *.txt` as a plain C program would write it: it
// reads the folder, stats each match, sorts with qsort and prints the same
// listing through one stdio buffer. It sizes the names' column by bytes,
// which for the bench's names is their width.
//   listing TOOL [ARG...] [-- TOOL [ARG...]]...
#include <dirent.h>
#include <fnmatch.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

struct file {
    char *name;
    off_t size;
    time_t written;
};

// Compares without regard to case first, then by exact bytes. qsort promises no order for equal
// elements, so the second comparison settles names that differ only in case: A.txt comes before
// a.txt.
static int by_name(const void *a, const void *b) {
    const struct file *x = a, *y = b;
    int folded = strcasecmp(x->name, y->name);
    return folded != 0 ? folded : strcmp(x->name, y->name);
}

// Writes n into the caller's buffer and returns that buffer, so it fits inside a printf argument,
// but one buffer can serve only one number per call. The largest 64-bit value takes 20 digits, 6
// commas and the terminator, 27 bytes in all.
static const char *with_commas(unsigned long long n, char *out) {
    char digits[32];
    int length = snprintf(digits, sizeof digits, "%llu", n), at = 0;
    for (int i = 0; i < length; i++) {
        // A comma goes in wherever the digits still to come make whole groups of three. For
        // 1234567 that is at i = 1 and i = 4, giving 1,234,567; the test on i keeps 123 from
        // starting with a comma.
        if (i > 0 && (length - i) % 3 == 0)
            out[at++] = ',';
        out[at++] = digits[i];
    }
    out[at] = '\0';
    return out;
}

int main(int argc, char **argv) {
    for (int i = 1; i < argc;) {
        int end = i;
        while (end < argc && strcmp(argv[end], "--") != 0)
            end++;
        // Cuts the argument list where "--" stood, so that argv + i is a null-terminated vector of
        // its own. For the last tool end equals argc, where argv holds a null already.
        argv[end] = NULL;
        pid_t pid;
        int status;
        if (posix_spawnp(&pid, argv[i], NULL, NULL, argv + i, environ) == 0)
            waitpid(pid, &status, 0);
        i = end + 1;
    }
    unlink("temp.txt");

    struct file *files = NULL;
    // widest starts at 17, the narrowest name column, so the footer's widths, which subtract 17,
    // never fall below 9 and 32.
    size_t count = 0, room = 0, widest = 17;
    DIR *dir = opendir(".");
    if (dir == NULL)
        return 1;
    struct dirent *found;
    while ((found = readdir(dir)) != NULL) {
        struct stat st;
        if (found->d_name[0] == '.' || fnmatch("*.txt", found->d_name, FNM_CASEFOLD) != 0 ||
            stat(found->d_name, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (count == room) {
            room = room == 0 ? 64 : room * 2;
            files = realloc(files, room * sizeof *files);
            if (files == NULL)
                return 1;
        }
        files[count].name = strdup(found->d_name);
        files[count].size = st.st_size;
        files[count].written = st.st_mtime;
        size_t length = strlen(found->d_name);
        if (length > widest)
            widest = length;
        count++;
    }
    closedir(dir);
    qsort(files, count, sizeof *files, by_name);

    // Past 46 bytes a name no longer widens the column; it is still printed whole and pushes its
    // own row to the right.
    int width = widest < 46 ? (int)widest : 46;
    char folder[4096], commas[32];
    printf("\n Directory of %s\n\n", getcwd(folder, sizeof folder) ? folder : "");
    unsigned long long total = 0;
    for (size_t i = 0; i < count; i++) {
        struct tm when;
        localtime_r(&files[i].written, &when);
        printf("%-*s %14s  %02d-%02d-%04d  %02d:%02d\n", width, files[i].name,
               with_commas((unsigned long long)files[i].size, commas), when.tm_mon + 1,
               when.tm_mday, when.tm_year + 1900, when.tm_hour, when.tm_min);
        total += (unsigned long long)files[i].size;
    }
    // Lines the total up under the sizes. With width 17 the count takes 9 columns and the text
    // after it 9, so the total starts after 18, just as a size does after a 17-column name and a
    // space.
    printf("%*zu file(s) %14s bytes\n", 9 + width - 17, count, with_commas(total, commas));
    struct statvfs fs;
    if (statvfs(".", &fs) == 0)
        printf("%*s bytes free\n", 32 + width - 17,
               with_commas((unsigned long long)fs.f_bavail * fs.f_frsize, commas));
    return 1;
}
