// The parts of the test support that are the same on every platform.
#include "process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

// A CR goes in before each LF whatever precedes it, so text that already has CR LF comes out with
// CR CR LF; pass it plain newlines only.
std::string crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Inside single quotes a shell takes everything literally but the quote itself, so each one closes
// the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty word becomes
// '', still one argument.
std::string shell_quoted(const std::string &word) {
    return "'" + std::regex_replace(word, std::regex("'"), "'\\''") + "'";
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    // An empty file sets the failbit of `bytes` here, which does no harm: str() then gives an
    // empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string make_temp_dir(); // in each platform's file

Scratch::Scratch() : dir_(make_temp_dir()) {}

Scratch::~Scratch() {
    std::error_code ignored;
    // Tests may leave read-only directories behind; give them back their bits.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The error_code forms keep a failure from throwing out of the destructor. Each directory gets
    // its bits back before the increment that descends into it.
    for (auto it = fs::recursive_directory_iterator(dir_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so without the second test a link could change permissions
        // outside the scratch directory.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(dir_, ignored);
}

void Scratch::write(const std::string &name, const std::string &bytes) const {
    write_file(file(name), bytes);
}

std::string Scratch::read(const std::string &name) const {
    return read_file(file(name));
}

bool Scratch::exists(const std::string &name) const {
    std::error_code ignored;
    // The link itself is looked at, so one whose target is gone still exists.
    return fs::exists(fs::symlink_status(file(name), ignored));
}

std::vector<std::string> Scratch::list() const {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Recorded run_recorded(Command command) {
    Scratch logdir;
    const std::string log = logdir.file("log");
    // Created up front, so that a run that logs nothing gives no records instead of making
    // read_file throw.
    write_file(log, "");
    command.env["RECORDER_LOG"] = log;
    Recorded recorded;
    recorded.result = run(command);
    recorded.commands = read_records(read_file(log));
    return recorded;
}

std::vector<std::string> read_records(const std::string &log) {
    std::vector<std::string> records;
    std::string::size_type from = 0;
    while (from < log.size()) {
        std::string::size_type nul = log.find('\0', from);
        // An unended tail runs to the end of the log, and `from` then passes the size and stops
        // the loop.
        if (nul == std::string::npos)
            nul = log.size();
        records.push_back(log.substr(from, nul - from));
        from = nul + 1;
    }
    return records;
}

std::string listing_pattern(const Scratch &dir, const std::vector<std::string> &names) {
    std::string pattern;
    size_t bytes = 0;
    for (const std::string &name : names) {
        size_t size = dir.read(name).size();
        bytes += size;
        // Only dots are escaped; other regex characters in a name keep their special meaning.
        pattern += std::regex_replace(name, std::regex("\\."), "\\.") + " +" +
                   std::to_string(size) + " +[0-9-]+ +[0-9:]+\n";
    }
    return pattern + " +" + std::to_string(names.size()) + " file\\(s\\) +" +
           std::to_string(bytes) + " bytes\n +[0-9,]+ bytes free\n";
}

} // namespace testsupport
