#include "orderform.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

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

namespace {

// The length of the valid UTF-8 character that the `n` bytes at `s` begin
// with, 0 when they begin none.
int utf8_length(const unsigned char *s, int n) {
    char32_t point;
    return static_cast<int>(
        text::decode({reinterpret_cast<const char *>(s), std::size_t(n)}, point));
}

// Valid UTF-8 up to the first Ctrl-Z or the end.
bool is_utf8(std::string_view text) {
    text = text.substr(0, text.find(static_cast<char>(ctrl_z)));
    while (!text.empty()) {
        char32_t point;
        std::size_t length = text::decode(text.substr(0, 4), point);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

} // namespace

Reader::Reader(std::string bytes) : bytes_(std::move(bytes)) {
    const std::string_view start(bytes_.data(), std::min<std::size_t>(bytes_.size(), 3));
    if (start == "\xEF\xBB\xBF") {
        encoding_ = Encoding::utf8;
        offset_ = 3;
    } else if (start.substr(0, 2) == "\xFF\xFE") {
        encoding_ = Encoding::utf16le;
        offset_ = 2;
    } else if (start.substr(0, 2) == "\xFE\xFF") {
        encoding_ = Encoding::utf16be;
        offset_ = 2;
    } else if (dos_text() && !is_utf8(bytes_)) {
        encoding_ = Encoding::dos;
    }
    // The form is converted once through to its end first, so that one that
    // cannot be converted whole is known before any of it is used.
    long long from = offset_;
    int c;
    while ((c = next_byte()) != EOF && c != ctrl_z) {
    }
    pending_at_ = pending_end_ = 0;
    offset_ = from;
}

int Reader::byte() {
    if (offset_ >= static_cast<long long>(bytes_.size()))
        return EOF;
    return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset_++)]);
}

bool Reader::unit(unsigned &u) {
    int first = byte();
    if (first == EOF)
        return false;
    int second = byte();
    if (second == EOF) {
        trouble_ = "not valid UTF-16 at byte " + std::to_string(offset_ - 1) +
                   " (half a character at the end); read up to there";
        return false;
    }
    u = encoding_ == Encoding::utf16le ? unsigned(second) << 8 | unsigned(first)
                                       : unsigned(first) << 8 | unsigned(second);
    return true;
}

bool Reader::convert_next() {
    pending_at_ = pending_end_ = 0;
    if (encoding_ == Encoding::bytes || encoding_ == Encoding::utf8 || encoding_ == Encoding::dos) {
        long long at = offset_;
        int c = byte();
        if (c == EOF)
            return false;
        if (encoding_ == Encoding::dos && c >= 0x80) {
            // A letter of a double-byte code page is converted whole.
            int trail = byte();
            std::string utf8;
            if (dos_character(static_cast<unsigned char>(c), trail, utf8) != 2 && trail != EOF)
                --offset_; // the trail byte is read anew
            pending_end_ = static_cast<int>(std::min(utf8.size(), sizeof pending_));
            std::memcpy(pending_, utf8.data(), pending_end_);
            return true;
        }
        pending_[pending_end_++] = static_cast<unsigned char>(c);
        if (encoding_ != Encoding::utf8 || c < 0x80)
            return true;
        // A form that says it is UTF-8 is read up to its first byte that is not.
        for (int span = text::announced(static_cast<unsigned char>(c));
             pending_end_ < span && (c = byte()) != EOF;)
            pending_[pending_end_++] = static_cast<unsigned char>(c);
        if (utf8_length(pending_, pending_end_) == 0) {
            trouble_ = "not valid UTF-8 at byte " + std::to_string(at) + "; read up to there";
            return false;
        }
        return true;
    }

    long long at = offset_;
    unsigned u, code;
    if (!unit(u))
        return false;
    code = u;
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
        if (c == EOF || c == ctrl_z)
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

namespace {

// A newline that a read left in the buffer (or one behind the terminator)
// becomes the terminator.
void cut_newline(Buffer &buf) {
    int at = placenl(buf);
    if (at < bufsize)
        buf[at] = '\0';
}

} // namespace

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
