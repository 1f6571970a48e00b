// The order form's reading rules at their plainest, written apart from the
// reader itself so that the fuzzer and the hostile-input table can hold the
// reader to them: a UTF-8 byte order mark dropped and the form read up to its
// first byte that is not UTF-8, UTF-16 after its mark turned into UTF-8 up to
// the first unit that does not convert; then the
// bytes before the first Ctrl-Z with every carriage return gone, taken in pieces of at most 49
// characters that end after a newline, where a character is a well-formed UTF-8 sequence or else
// one byte; a value is its piece up to a newline or a NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formmodel {

inline void put_utf8(std::string &out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    int extra = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static const unsigned char lead[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(lead[extra] | (code >> (6 * extra)));
    for (int i = extra - 1; i >= 0; --i)
        out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
}

// The bytes of the character at `at`: a well-formed UTF-8 sequence by the
// table of the Unicode standard, or else one byte.
inline std::string::size_type char_length(const std::string &s, std::string::size_type at) {
    auto byte = [&s, at](std::string::size_type i) {
        return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0u;
    };
    auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    unsigned b0 = byte(0), b1 = byte(1);
    std::string::size_type n = b0 < 0x80            ? 1
                               : in(b0, 0xC2, 0xDF) ? 2
                               : in(b0, 0xE0, 0xEF) ? 3
                               : in(b0, 0xF0, 0xF4) ? 4
                                                    : 1;
    bool second_ok = b0 == 0xE0   ? in(b1, 0xA0, 0xBF)
                     : b0 == 0xED ? in(b1, 0x80, 0x9F)
                     : b0 == 0xF0 ? in(b1, 0x90, 0xBF)
                     : b0 == 0xF4 ? in(b1, 0x80, 0x8F)
                                  : in(b1, 0x80, 0xBF);
    if (n == 1 || !second_ok)
        return 1;
    for (std::string::size_type i = 2; i < n; ++i)
        if (!in(byte(i), 0x80, 0xBF))
            return 1;
    return n;
}

// Where bytes stay bytes (not Windows): a form without a mark is as it is; one
// marked UTF-8 ends before its first byte that is not.
inline std::string decoded(std::string_view form) {
    if (form.substr(0, 3) == "\xEF\xBB\xBF") {
        std::string text(form.substr(3));
        std::string::size_type at = 0;
        while (at < text.size() &&
               (static_cast<unsigned char>(text[at]) < 0x80 || char_length(text, at) > 1))
            at += char_length(text, at);
        return text.substr(0, at);
    }
    bool le = form.substr(0, 2) == "\xFF\xFE", be = form.substr(0, 2) == "\xFE\xFF";
    if (!le && !be)
        return std::string(form);
    std::vector<unsigned> units;
    for (size_t i = 2; i + 1 < form.size(); i += 2) {
        unsigned a = static_cast<unsigned char>(form[i]),
                 b = static_cast<unsigned char>(form[i + 1]);
        units.push_back(le ? b << 8 | a : a << 8 | b);
    }
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        unsigned long u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (u >= 0xD800 && u <= 0xDFFF)
            break;
        put_utf8(out, u);
    }
    return out;
}

inline std::string::size_type characters(const std::string &s) {
    std::string::size_type n = 0;
    for (std::string::size_type at = 0; at < s.size(); at += char_length(s, at))
        ++n;
    return n;
}

// Where a piece began: its line from 1, and the characters of that line
// that earlier pieces took.
struct Place {
    long long line = 1, before = 0;
};

class Pieces {
  public:
    explicit Pieces(std::string_view raw) {
        std::string form = decoded(raw);
        for (char c : form.substr(0, form.find('\x1a')))
            if (c != '\r')
                text_ += c;
    }

    // The next piece, or nothing at the end of the form.
    std::optional<std::string> next() {
        if (at_ == text_.size())
            return std::nullopt;
        std::string::size_type end = at_;
        int characters = 0;
        bool newline = false;
        while (end < text_.size() && characters < 49 && !newline) {
            newline = text_[end] == '\n';
            end += char_length(text_, end);
            ++characters;
        }
        std::string piece = text_.substr(at_, end - at_);
        at_ = end;
        place_ = next_;
        next_ = newline ? Place{next_.line + 1, 0} : Place{next_.line, next_.before + characters};
        return piece;
    }

    // Where the piece that next() returned last began.
    Place place() const { return place_; }

  private:
    std::string text_;
    std::string::size_type at_ = 0;
    Place next_, place_;
};

inline std::string value(const std::string &piece) {
    return piece.substr(0, piece.find_first_of(std::string("\n\0", 2)));
}

// A value that began inside a line longer than a piece: sheetrun says so.
struct Spill {
    Place place;
    std::string role; // what the rest of the line was read as
};

// What sheetrun takes from a form, in its reading order; nothing where the
// form had ended. keyword2 is read for a TR order only.
struct Order {
    std::optional<std::string> cmd, filename, keyword, keyword2;
    bool ez = false, tr = false;
    std::vector<Spill> spills;
};

inline Order read_order(std::string_view form) {
    Pieces pieces(form);
    Order order;
    auto take = [&pieces, &order](std::optional<std::string> &field, const char *role) {
        std::optional<std::string> piece = pieces.next();
        if (piece) {
            field = value(*piece);
            if (pieces.place().before > 0)
                order.spills.push_back({pieces.place(), role});
        }
    };
    std::optional<std::string> piece;
    while ((piece = pieces.next()) && (*piece)[0] == '*') {
    }
    if (!piece)
        return order;
    order.cmd = value(*piece);
    if (pieces.place().before > 0)
        order.spills.push_back({pieces.place(), "operation line"});
    order.ez = order.cmd->compare(0, 2, "EZ") == 0;
    order.tr = order.cmd->compare(0, 2, "TR") == 0;
    take(order.filename, "file name");
    if (order.filename)
        take(order.keyword, "keyword");
    if (order.keyword && order.tr)
        take(order.keyword2, "second keyword");
    return order;
}

} // namespace formmodel
