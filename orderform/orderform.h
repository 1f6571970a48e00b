// The order form, odrform.txt: its blank template, and the reading rules by
// which the form runner takes it in line by line.
#pragma once

#include <string>

namespace orderform {

constexpr int bufsize = 257;  // every value lives in one such buffer
constexpr int readlimit = 50; // a single read stores at most 49 characters
using Buffer = char[bufsize];

constexpr const char *form_name = "odrform.txt";

// The largest form read: a blank form is 256 bytes, 514 saved as UTF-16, and
// one that carries a line of a megabyte still reads. A log or a disk image in
// the form's place is refused after reading no more than this.
constexpr long long form_limit = 2LL << 20;

// The blank form, line by line, each 30 characters without its line end.
constexpr int template_size = 8;
extern const char *const template_lines[template_size];

// How a form's bytes become the text that the reading rules apply to,
// decided once from its start.
enum class Encoding {
    bytes,   // no byte order mark: byte for byte
    utf8,    // a UTF-8 byte order mark, which is not part of the first line
    utf16le, // UTF-16 after its byte order mark, converted to UTF-8
    utf16be,
    dos, // no mark and not UTF-8 where DOS forms are converted (Windows):
         // the system's OEM code page, converted to UTF-8
};

// Where a piece of the form began: the number of its line, from 1, and how
// many characters of that line the pieces before it took, 0 unless the line
// is longer than a piece.
struct Place {
    long long line = 1, before = 0;
};

// A form as DOS text: every carriage return is dropped wherever it stands,
// the first Ctrl-Z ends the file, every other byte is taken as it is. These
// rules apply to the bytes after the conversion, if any. `bytes` are the
// whole form as its file holds it (read_form).
class Reader {
  public:
    explicit Reader(std::string bytes);

    // The next character of the text into `out`: one valid UTF-8 sequence, or
    // else one byte, as a DOS letter was one byte. Its length in bytes; 0 at
    // the end of the form.
    int get(char (&out)[4]);

    // Where the piece that read_line took last began.
    const Place &piece() const { return piece_; }

    Encoding encoding() const { return encoding_; }

    // Empty, or why the form could not be converted to its end. It then ends
    // where the conversion stopped, as a form that ends early does. Known
    // from the start, as the form is converted through once at the outset.
    const std::string &trouble() const { return trouble_; }

  private:
    friend bool read_line(Reader &reader, Buffer &buf);
    int byte();             // the next byte of the file, or EOF
    int text_byte();        // the next byte of the DOS text, or EOF
    int next_byte();        // the next byte after the conversion, or EOF
    bool convert_next();    // converts one character into pending_
    bool unit(unsigned &u); // the next UTF-16 code unit
    std::string bytes_;
    Encoding encoding_ = Encoding::bytes;
    std::string trouble_;
    long long offset_ = 0;     // of the next byte of the file, 64 bits everywhere
    unsigned char pending_[4]; // a converted character not yet taken
    int pending_at_ = 0, pending_end_ = 0;
    bool ended_ = false;
    unsigned char ahead_[4]; // text bytes taken to find where a character ends
    int ahead_end_ = 0;
    Place next_, piece_; // of the next character, of the last piece
};

// Whether forms without a mark that are not UTF-8 are DOS text here, in the
// system's OEM code page; where they are not, bytes stay bytes. In each
// platform's file, as is the conversion below.
bool dos_text();

// The DOS character that the byte `lead`, 0x80 or above, begins, as UTF-8 in
// `utf8`: that byte alone, or with `trail` (the next byte, or EOF) a letter of
// a double-byte code page. How many bytes it took, 1 or 2; a lead byte whose
// trail byte makes no letter is U+FFFD, and the trail byte is read anew.
int dos_character(unsigned char lead, int trail, std::string &utf8);

// Reads the next line into `buf`, up to and including its newline, storing at
// most 49 characters (never part of one) and a terminator. What is left of a
// longer line is the next line read. At the end of the form nothing is stored
// and the result is false: no line.
bool read_line(Reader &reader, Buffer &buf);

// The index of the first newline among the buffer's 257 positions, looking
// past the terminator too; 257 when there is none.
int placenl(const Buffer &buf);

// A line read into `buf` with its newline removed. False: the form had
// ended, and `buf` is as it was.
bool field_read(Reader &reader, Buffer &buf);

// Skips the header lines (those starting with '*'), leaving the operation
// line, newline removed, in `cmd`. False: the form ended first.
bool header_skip(Reader &reader, Buffer &buf, Buffer &cmd);

enum class Operation { none, ez, tr };

// The operation that the first two characters of `cmd` select, upper case only.
Operation operation(const Buffer &cmd);

// Reads the whole form into `bytes` and closes it, so that nothing of the
// run that follows (its del above all) meets the form open, and a read that
// fails is known before any of it is used. Only a regular file is taken: a
// FIFO or a device would leave the runner waiting or reading forever. False
// with the reason in `why` when it cannot be read or is over form_limit; a
// read that fails part way is no end of the form, and yields none of it.
bool read_form(std::string &bytes, std::string &why);

// The form written anew in place, all or nothing. An existing form is
// overwritten rather than deleted and created again, so that it keeps its
// inode, permissions and owner; a failure leaves the folder as it was.
class Rewrite {
  public:
    Rewrite() = default;
    Rewrite(const Rewrite &) = delete;
    Rewrite &operator=(const Rewrite &) = delete;
    ~Rewrite();

    // Opens the form, or creates it. Only a regular file of the current
    // folder is taken, never one through a symbolic link, nor one that has
    // other links (hard links: other names of the same file). A form whose
    // permission bits allow no writing is read-only and refused, for root
    // too. False with the reason in `why`; nothing on disk has changed then.
    bool open(std::string &why);

    // Writes `text` over the form, cuts it to that length and closes it.
    // False with the reason in `why`: a form this run created is removed
    // again, and an existing one holds the bytes it held before.
    bool replace(const std::string &text, std::string &why);

  private:
    void put_back(const std::string &kept, long long size, long long written, std::string &why);
    void remove_created(std::string &why);
    int fd_ = -1;
    bool created_ = false;
};

} // namespace orderform
