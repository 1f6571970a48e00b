// tr FILE OLD NEW: writes every line of FILE, with each OLD in it replaced by
// NEW, to result.txt, which the runners' closing listing then shows.
#include "textfile.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tr FILE OLD NEW\n");
        return 2;
    }
    const std::string file = argv[1], from = argv[2], to = argv[3];
    if (from.empty()) {
        std::fprintf(stderr, "tr: empty keyword\n");
        return 2;
    }

    std::vector<std::string> lines;
    std::string why;
    if (!textfile::read_lines(file, lines, why)) {
        std::fprintf(stderr, "tr: %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    for (std::string &line : lines) {
        std::string::size_type at = 0;
        while ((at = line.find(from, at)) != std::string::npos) {
            line.replace(at, from.size(), to);
            at += to.size(); // NEW is never searched again, even when it holds OLD
        }
    }

    if (!textfile::write_lines("result.txt", lines, why)) {
        std::fprintf(stderr, "tr: result.txt: %s\n", why.c_str());
        return 1;
    }
    std::printf("tr: %zu line(s) written to result.txt\n", lines.size());
    return 0;
}
