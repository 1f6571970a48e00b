// Reading and writing the tools' text files a line at a time.
#pragma once

#include <string>
#include <vector>

namespace textfile {

// The lines of `path` without their line ends; a CR before the LF goes too,
// so a DOS text file reads the same. False, with the reason, when unreadable.
bool read_lines(const std::string &path, std::vector<std::string> &lines, std::string &why);

// Writes `lines` to `path` as text, each with a newline. False, with the
// reason, when it cannot.
bool write_lines(const std::string &path, const std::vector<std::string> &lines, std::string &why);

} // namespace textfile
