// ez FILE KEYWORD: shows the lines of FILE that hold KEYWORD, with every
// occurrence of it marked as [KEYWORD].
#include "textfile.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ez FILE KEYWORD\n");
        return 2;
    }
    const std::string file = argv[1], keyword = argv[2];
    // An empty keyword would be found at `from` again and again without moving it, and the marking
    // loop below would never end.
    if (keyword.empty()) {
        std::fprintf(stderr, "ez: empty keyword\n");
        return 2;
    }

    std::vector<std::string> lines;
    std::string why;
    if (!textfile::read_lines(file, lines, why)) {
        std::fprintf(stderr, "ez: %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    for (const std::string &line : lines) {
        if (line.find(keyword) == std::string::npos)
            continue;
        std::string shown;
        std::string::size_type from = 0, at;
        while ((at = line.find(keyword, from)) != std::string::npos) {
            shown += line.substr(from, at - from) + "[" + keyword + "]";
            // The search resumes after the whole match, so overlapping matches are not marked:
            // "aaa" with the keyword "aa" shows as "[aa]a".
            from = at + keyword.size();
        }
        std::printf("%s%s\n", shown.c_str(), line.substr(from).c_str());
    }
    // A file with no matching line also ends here with 0; only an unreadable one gives 1.
    return 0;
}
