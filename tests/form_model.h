// The order form's reading rules at their plainest, written apart from the
// reader itself so that the fuzzer and the hostile-input table can hold the
// reader to them: the bytes before the first Ctrl-Z with every carriage
// return gone, taken in pieces of at most 49 characters that end after a
// newline; a value is its piece up to a newline or a NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace formmodel {

class Pieces {
  public:
    explicit Pieces(std::string_view form) {
        for (char c : form.substr(0, form.find('\x1a')))
            if (c != '\r')
                text_ += c;
    }

    // The next piece, or nothing at the end of the form.
    std::optional<std::string> next() {
        if (at_ == text_.size())
            return std::nullopt;
        std::string::size_type end = at_;
        while (end < text_.size() && end - at_ < 49)
            if (text_[end++] == '\n')
                break;
        std::string piece = text_.substr(at_, end - at_);
        at_ = end;
        return piece;
    }

  private:
    std::string text_;
    std::string::size_type at_ = 0;
};

inline std::string value(const std::string &piece) {
    return piece.substr(0, piece.find_first_of(std::string("\n\0", 2)));
}

// What sheetrun takes from a form, in its reading order; nothing where the
// form had ended. keyword2 is read for a TR order only.
struct Order {
    std::optional<std::string> cmd, filename, keyword, keyword2;
    bool ez = false, tr = false;
};

inline Order read_order(std::string_view form) {
    Pieces pieces(form);
    Order order;
    std::optional<std::string> piece;
    while ((piece = pieces.next()) && (*piece)[0] == '*') {
    }
    if (!piece)
        return order;
    order.cmd = value(*piece);
    order.ez = order.cmd->compare(0, 2, "EZ") == 0;
    order.tr = order.cmd->compare(0, 2, "TR") == 0;
    if ((piece = pieces.next()))
        order.filename = value(*piece);
    if (order.filename && (piece = pieces.next()))
        order.keyword = value(*piece);
    if (order.keyword && order.tr && (piece = pieces.next()))
        order.keyword2 = value(*piece);
    return order;
}

} // namespace formmodel
