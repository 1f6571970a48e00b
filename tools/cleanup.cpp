// cleanup MINUTES: sweeps away a temp.txt that an interrupted earlier run left
// behind, when it was last written at least MINUTES ago. A younger one may
// belong to a run going on in this directory right now, and is left in place.
// No other file is ever touched.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool whole_number(const std::string &text, long &number) {
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stol(text);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    long minutes;
    if (argc != 2) {
        std::fprintf(stderr, "usage: cleanup MINUTES\n");
        return 2;
    }
    if (!whole_number(argv[1], minutes)) {
        std::fprintf(stderr, "cleanup: not a number of minutes: %s\n", argv[1]);
        return 2;
    }

    const fs::path temp = "temp.txt";
    std::error_code err;
    fs::file_status status = fs::symlink_status(temp, err);
    if (status.type() == fs::file_type::not_found)
        return 0; // nothing to sweep
    if (err) {
        std::fprintf(stderr, "cleanup: temp.txt: %s\n", err.message().c_str());
        return 1;
    }
    if (status.type() != fs::file_type::regular) {
        std::fprintf(stderr, "cleanup: temp.txt: not a file, left in place\n");
        return 1;
    }

    fs::file_time_type written = fs::last_write_time(temp, err);
    if (!err && fs::file_time_type::clock::now() - written < std::chrono::minutes(minutes)) {
        std::printf("cleanup: temp.txt is less than %ld minutes old, left in place\n", minutes);
        return 0;
    }
    if (!err)
        fs::remove(temp, err);
    if (err) {
        std::fprintf(stderr, "cleanup: temp.txt: %s\n", err.message().c_str());
        return 1;
    }
    std::printf("cleanup: removed stale temp.txt\n");
    return 0;
}
