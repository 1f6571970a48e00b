// Running a program on a pseudo-terminal of the test's own, to type at it
// and read what it shows, as a user at a terminal would.
#pragma once

#include "process.h"

#include <string>
#include <termios.h>

namespace testsupport {

class Terminal {
  public:
    // Starts the program with the terminal as its standard streams and its
    // controlling terminal; `command.input` is not used.
    explicit Terminal(const Command &command);
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // Reads what the program shows until `text` has appeared after what the
    // last wait found; false when it has not within the time given.
    bool wait_for(const std::string &text, int timeout_ms = 10000);
    void type(const std::string &keys);
    // Waits for the program to end and reads what it showed last.
    Result finish(int timeout_ms = 10000);

    const std::string &shown() const { return shown_; }
    termios mode() const; // the terminal's mode as it is now
    const termios &initial_mode() const { return initial_; }

  private:
    bool read_some(int timeout_ms);

    int master_ = -1, slave_ = -1;
    int pid_ = -1;
    termios initial_{};
    std::string shown_;
    std::string::size_type seen_ = 0; // where the next wait starts looking
};

// Two terminal modes alike in everything a program may change.
bool same_mode(const termios &a, const termios &b);

} // namespace testsupport
