// A no-op stand-in for the chain's outside tools, built under each tool's
// name. Only ref does something: the tools after it expect a temp.txt.
// With CHAIN_LOG set, each call appends the tool's name to that file, so
// that a check run can see the whole chain was started.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv) {
    (void)argc;
    const char *name = strrchr(argv[0], '/');
    name = name != NULL ? name + 1 : argv[0];
    const char *log = getenv("CHAIN_LOG");
    if (log != NULL) {
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd == -1 || write(fd, name, strlen(name)) == -1 || write(fd, "\n", 1) == -1)
            return 1;
        close(fd);
    }
    if (strcmp(name, "ref") == 0) {
        static const char lines[] = "an apple a day\napple pie\n";
        int fd = open("temp.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd == -1)
            return 1;
        ssize_t n = write(fd, lines, sizeof lines - 1);
        close(fd);
        return n == (ssize_t)(sizeof lines - 1) ? 0 : 1;
    }
    return 0;
}
