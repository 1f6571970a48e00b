// Fuzzes the order form reader and the building of sheetrun's tool lines, in
// the order sheetrun reads a form. Beyond "no crash", each run checks what a
// form may never do: a value longer than 49 characters, or a tool line that is
// longer than 111 characters, holds a newline or carriage return, was cut
// short, or starts with anything but its command word. The values are also
// compared with a plain model of the reading rules.
#include "orderform.h"
#include "sheetrun/lines.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using orderform::Buffer;
using orderform::Operation;

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// The reading rules at their plainest: the bytes before the first Ctrl-Z
// with every carriage return gone, taken in pieces of at most 49 characters
// that end after a newline; a value is its piece up to a newline or a NUL.
class Model {
  public:
    Model(const uint8_t *data, size_t size) {
        for (size_t i = 0; i < size && data[i] != 26; i++)
            if (data[i] != '\r')
                text_ += static_cast<char>(data[i]);
    }
    std::optional<std::string> piece() {
        if (at_ == text_.size())
            return std::nullopt;
        size_t end = at_;
        while (end < text_.size() && end - at_ < 49)
            if (text_[end++] == '\n')
                break;
        std::string p = text_.substr(at_, end - at_);
        at_ = end;
        return p;
    }
    static std::string value(const std::string &piece) {
        return piece.substr(0, piece.find_first_of(std::string("\n\0", 2)));
    }

  private:
    std::string text_;
    size_t at_ = 0;
};

void check_value(const Buffer &buf, const std::optional<std::string> &piece) {
    require(piece.has_value(), "a line read where the model has none");
    require(std::strlen(buf) <= 49, "a value longer than 49 characters");
    require(Model::value(*piece) == buf, "a value that differs from the model's");
}

void check_line(const Buffer &line, const char *word, size_t values_length) {
    size_t length = std::strlen(line);
    require(length <= 111, "a tool line longer than 111 characters");
    require(std::strncmp(line, word, std::strlen(word)) == 0, "a line without its command word");
    require(std::strpbrk(line, "\r\n") == nullptr, "a newline or carriage return in a line");
    require(length == std::strlen(word) + values_length, "a value cut short in its line");
}

// One pass over the form as sheetrun makes it. `stale` fills the buffers
// first, as though earlier reads had left newlines behind their terminators;
// the values must not change with it.
void sheetrun_pass(const uint8_t *data, size_t size, char stale) {
    std::vector<uint8_t> bytes(data, data + size);
    std::FILE *fp = fmemopen(bytes.data(), bytes.size(), "rb");
    require(fp != nullptr, "fmemopen");
    orderform::Reader form(fp);
    Model model(data, size);
    Buffer buf, cmd, filename, keyword, keyword2;
    for (Buffer *b : {&buf, &cmd, &filename, &keyword, &keyword2})
        std::memset(*b, stale, sizeof *b);

    std::optional<std::string> piece;
    while ((piece = model.piece()) && (*piece)[0] == '*') {
    }
    bool found = orderform::header_skip(form, buf, cmd);
    require(found == piece.has_value(), "header skip disagrees with the model");
    if (found) {
        check_value(cmd, piece);
        found = orderform::field_read(form, filename);
        piece = model.piece();
        require(found == piece.has_value(), "file name read disagrees with the model");
    }
    if (found) {
        check_value(filename, piece);
        found = orderform::field_read(form, keyword);
        piece = model.piece();
        require(found == piece.has_value(), "keyword read disagrees with the model");
    }
    if (found) {
        check_value(keyword, piece);
        sheetrun::ref_line(buf, filename, keyword);
        check_line(buf, "ref ", std::strlen(filename) + 1 + std::strlen(keyword));

        Operation op = orderform::operation(cmd);
        Operation expected = std::strncmp(cmd, "EZ", 2) == 0   ? Operation::ez
                             : std::strncmp(cmd, "TR", 2) == 0 ? Operation::tr
                                                               : Operation::none;
        require(op == expected, "operation from other than the first two characters");
        if (op == Operation::ez) {
            sheetrun::ez_line(buf, keyword);
            check_line(buf, "ez temp.txt ", std::strlen(keyword));
        }
        if (op == Operation::tr) {
            piece = model.piece();
            found = orderform::field_read(form, keyword2);
            require(found == piece.has_value(), "second keyword read disagrees with the model");
            if (found) {
                check_value(keyword2, piece);
                sheetrun::tr_line(buf, keyword, keyword2);
                check_line(buf, "tr temp.txt ", std::strlen(keyword) + 1 + std::strlen(keyword2));
            }
        }
    }
    std::fclose(fp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    sheetrun_pass(data, size, '\0');
    sheetrun_pass(data, size, '\n');
    return 0;
}
