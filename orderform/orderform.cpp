/*
 * Reads the form as a chain of steps, each pulling from the one below: convert_next puts one
 * converted character in pending_, next_byte hands it out by the byte, text_byte drops carriage
 * returns and stops at Ctrl-Z, get gathers bytes into characters, and read_line gathers characters
 * into pieces. The Reader's constructor settles the encoding and runs through the form once before
 * going back to its start. One Reader carries the position for all calls, so header_skip comes
 * first and each field_read takes the piece after the last.
 */
#include "orderform.h"
#include "utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orderform {

// The byte that ends DOS text, whatever follows it.
constexpr int ctrl_z = 0x1A;

// header_skip stops at the fourth line, the first without an asterisk, and operation looks at its
// first two letters, so a blank form selects EZ.
const char *const template_lines[template_size] = {
    "******************************", //
    "**Amber Field Quiet Tally Desk", //
    "******************************", //
    "EZ/TR                         ", //
    "                              ", //
    "                              ", //
    "                              ", //
    "******************************", //
};

// The length of the valid UTF-8 character that the `n` bytes at `s` begin
// with, 0 when they begin none.
static int utf8_length(const unsigned char *s, int n) {
    char32_t point;
    return static_cast<int>(
        text::decode({reinterpret_cast<const char *>(s), std::size_t(n)}, point));
}

// Valid UTF-8 up to the first Ctrl-Z or the end.
static bool is_utf8(std::FILE *fp) {
    // A window of up to four bytes, the longest UTF-8 character. As c outlives each round, the
    // window is just drained once c holds EOF or Ctrl-Z; a character cut short there has length 0
    // and fails.
    unsigned char s[4];
    int n = 0, c = 0;
    for (;;) {
        while (n < 4 && c != EOF && c != ctrl_z && (c = std::fgetc(fp)) != EOF && c != ctrl_z)
            s[n++] = static_cast<unsigned char>(c);
        if (n == 0)
            return true;
        int length = utf8_length(s, n);
        if (length == 0)
            return false;
        n -= length;
        std::memmove(s, s + length, n);
    }
}

Reader::Reader(std::FILE *fp) : fp_(fp) {
    unsigned char mark[3] = {};
    size_t got = std::fread(mark, 1, sizeof mark, fp_);
    if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        encoding_ = Encoding::utf8;
        offset_ = 3;
    } else if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        encoding_ = Encoding::utf16le;
        offset_ = 2;
    } else if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        encoding_ = Encoding::utf16be;
        offset_ = 2;
    } else if (got < sizeof mark && std::ferror(fp_)) {
        error_ = errno;
    } else if (dos_text()) {
        // The check for a mark has taken up to three bytes, which are text here and must be looked
        // at too.
        std::rewind(fp_);
        if (!is_utf8(fp_))
            encoding_ = Encoding::dos;
    }
    // The form is read and converted once through to its end first, so that
    // one that cannot be read or converted whole is known before any of it
    // is used. A form that cannot be read is then read no further.
    long start = offset_;
    std::fseek(fp_, start, SEEK_SET);
    int c;
    // next_byte is called directly, so ahead_ and the places stay untouched and need no setting
    // back below.
    while (error_ == 0 && (c = next_byte()) != EOF && c != ctrl_z) {
    }
    // With ended_ set, text_byte gives EOF at once, even if the start of the form could be read
    // again.
    ended_ = error_ != 0;
    pending_at_ = pending_end_ = 0;
    offset_ = start;
    std::fseek(fp_, start, SEEK_SET);
}

bool Reader::failed() {
    // An error_ of 0 means no failure, so EIO stands in when errno holds 0.
    if (error_ == 0 && std::ferror(fp_))
        error_ = errno != 0 ? errno : EIO;
    return error_ != 0;
}

bool Reader::unit(unsigned &u) {
    int first = std::fgetc(fp_);
    if (first == EOF) {
        failed();
        return false;
    }
    int second = std::fgetc(fp_);
    if (second == EOF) {
        if (!failed())
            trouble_ = "not valid UTF-16 at byte " + std::to_string(offset_) +
                       " (half a character at the end); read up to there";
        return false;
    }
    offset_ += 2;
    // The bytes 3D D8 make 0xD83D in little-endian order, as D8 3D do in big-endian order.
    u = encoding_ == Encoding::utf16le ? unsigned(second) << 8 | unsigned(first)
                                       : unsigned(first) << 8 | unsigned(second);
    return true;
}

bool Reader::convert_next() {
    pending_at_ = pending_end_ = 0;
    if (encoding_ == Encoding::bytes || encoding_ == Encoding::utf8 || encoding_ == Encoding::dos) {
        int c = std::fgetc(fp_);
        if (c == EOF) {
            failed();
            return false;
        }
        long at = offset_++;
        if (encoding_ == Encoding::dos && c >= 0x80) {
            // A letter of a double-byte code page is converted whole.
            int trail = std::fgetc(fp_);
            std::string utf8;
            // A letter of two bytes moves offset_ once more. Otherwise the trail byte goes back to
            // the stream and is converted as the next character.
            if (dos_character(static_cast<unsigned char>(c), trail, utf8) == 2)
                ++offset_;
            else if (trail != EOF)
                std::ungetc(trail, fp_);
            else if (failed())
                return false;
            pending_end_ = static_cast<int>(std::min(utf8.size(), sizeof pending_));
            std::memcpy(pending_, utf8.data(), pending_end_);
            return true;
        }
        pending_[pending_end_++] = static_cast<unsigned char>(c);
        if (encoding_ != Encoding::utf8 || c < 0x80)
            return true;
        // A form that says it is UTF-8 is read up to its first byte that is not.
        for (int span = text::announced(static_cast<unsigned char>(c));
             pending_end_ < span && (c = std::fgetc(fp_)) != EOF; ++offset_)
            pending_[pending_end_++] = static_cast<unsigned char>(c);
        // A sequence cut short by the end of the form goes on to the check below; one cut short by
        // a failed read is an error, not bad UTF-8.
        if (c == EOF && failed())
            return false;
        if (utf8_length(pending_, pending_end_) == 0) {
            trouble_ = "not valid UTF-8 at byte " + std::to_string(at) + "; read up to there";
            return false;
        }
        return true;
    }

    long at = offset_;
    unsigned u, code;
    if (!unit(u))
        return false;
    code = u;
    // A high surrogate needs a low one behind it: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. A high one alone is caught by the next check, whose message replaces one that unit
    // may have left.
    if (u >= 0xD800 && u <= 0xDBFF) {
        unsigned low;
        if (!unit(low) || low < 0xDC00 || low > 0xDFFF)
            code = u; // lone, whatever follows it
        else
            code = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    if (code >= 0xD800 && code <= 0xDFFF) {
        trouble_ = "not valid UTF-16 at byte " + std::to_string(at) +
                   " (a lone surrogate); read up to there";
        return false;
    }
    // Each trailing byte holds six bits and the lead byte the rest: U+00E9 becomes C3 A9.
    if (code < 0x80) {
        pending_[pending_end_++] = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
        pending_[pending_end_++] = static_cast<unsigned char>(0xC0 | code >> 6);
        pending_[pending_end_++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        pending_[pending_end_++] = static_cast<unsigned char>(0xE0 | code >> 12);
        pending_[pending_end_++] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
        pending_[pending_end_++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
        pending_[pending_end_++] = static_cast<unsigned char>(0xF0 | code >> 18);
        pending_[pending_end_++] = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
        pending_[pending_end_++] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
        pending_[pending_end_++] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
    return true;
}

int Reader::next_byte() {
    if (pending_at_ == pending_end_ && !convert_next())
        return EOF;
    return pending_[pending_at_++];
}

int Reader::text_byte() {
    while (!ended_) {
        int c = next_byte();
        if (c == EOF || c == ctrl_z) // a read error ends the form as well
            ended_ = true;
        else if (c != '\r')
            return c;
    }
    return EOF;
}

int Reader::get(char (&out)[4]) {
    int c;
    // Fills ahead_ to the length its first byte announces; bytes left from the last call count
    // towards it.
    while ((ahead_end_ == 0 || ahead_end_ < text::announced(ahead_[0])) && (c = text_byte()) != EOF)
        ahead_[ahead_end_++] = static_cast<unsigned char>(c);
    if (ahead_end_ == 0)
        return 0;
    // Bytes that begin no valid character go out one at a time and the rest is tried anew: E6 97
    // C3 comes out as three characters.
    int length = std::max(utf8_length(ahead_, ahead_end_), 1);
    std::memcpy(out, ahead_, length);
    ahead_end_ -= length;
    std::memmove(ahead_, ahead_ + length, ahead_end_);
    if (out[0] == '\n')
        next_ = {next_.line + 1, 0};
    else
        ++next_.before;
    return length;
}

// 49 characters of four bytes each and a terminator fit in a buffer.
static_assert(4 * (readlimit - 1) < bufsize);

bool read_line(Reader &reader, Buffer &buf) {
    Place at = reader.next_;
    int stored = 0;
    char c[4];
    // A line of 49 characters fills the piece before its newline, so the next read finds that
    // newline alone and yields an empty line.
    for (int characters = 0; characters < readlimit - 1; ++characters) {
        int length = reader.get(c);
        if (length == 0)
            break;
        std::memcpy(buf + stored, c, length);
        stored += length;
        if (c[0] == '\n')
            break;
    }
    if (stored == 0)
        return false;
    buf[stored] = '\0';
    reader.piece_ = at;
    return true;
}

int placenl(const Buffer &buf) {
    const void *nl = std::memchr(buf, '\n', bufsize);
    return nl == nullptr ? bufsize : static_cast<int>(static_cast<const char *>(nl) - buf);
}

// A newline that a read left in the buffer (or one behind the terminator)
// becomes the terminator.
static void cut_newline(Buffer &buf) {
    int at = placenl(buf);
    if (at < bufsize)
        buf[at] = '\0';
}

bool field_read(Reader &reader, Buffer &buf) {
    bool found = read_line(reader, buf);
    cut_newline(buf);
    return found;
}

bool header_skip(Reader &reader, Buffer &buf, Buffer &cmd) {
    // The rest of a long header is judged by its own first character. Of 60 asterisks both pieces
    // are skipped; of 49, the newline left over ends the loop and becomes an empty operation line.
    do {
        if (!read_line(reader, buf))
            return false;
    } while (buf[0] == '*');
    std::strcpy(cmd, buf);
    cut_newline(cmd);
    return true;
}

Operation operation(const Buffer &cmd) {
    // What follows the two letters does not count: "EZ/TR" is ez and "TRANSLATE" is tr.
    if (std::strncmp(cmd, "EZ", 2) == 0)
        return Operation::ez;
    if (std::strncmp(cmd, "TR", 2) == 0)
        return Operation::tr;
    return Operation::none;
}

} // namespace orderform
