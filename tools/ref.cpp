// ref FILE KEYWORD: keeps the lines of FILE that hold KEYWORD in temp.txt, for
// ez or tr to work on next.
#include "textfile.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ref FILE KEYWORD\n");
        return 2;
    }
    const std::string file = argv[1], keyword = argv[2];
    if (keyword.empty()) {
        std::fprintf(stderr, "ref: empty keyword\n");
        return 2;
    }

    // FILE is read whole before temp.txt is written: it may be temp.txt itself.
    std::vector<std::string> lines, kept;
    std::string why;
    if (!textfile::read_lines(file, lines, why)) {
        std::fprintf(stderr, "ref: %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    for (const std::string &line : lines)
        if (line.find(keyword) != std::string::npos)
            kept.push_back(line);

    if (!textfile::write_lines("temp.txt", kept, why)) {
        std::fprintf(stderr, "ref: temp.txt: %s\n", why.c_str());
        return 1;
    }
    std::printf("ref: %zu line(s) written to temp.txt\n", kept.size());
    return 0;
}
