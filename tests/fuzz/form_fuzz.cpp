// Fuzzes the order form reader and the building of sheetrun's tool lines, in
// the order sheetrun reads a form. Beyond "no crash", each run checks what a
// form may never do: a value longer than 49 characters, or a tool line that is
// longer than 111 characters, holds a newline or carriage return, was cut
// short, or starts with anything but its command word. The values, the
// operation, and where each piece began (which sheetrun tells of a line that
// went on), are also compared with the plain model of the reading rules that
// the tests share.
#include "chain.h"
#include "form_model.h"
#include "orderform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using orderform::Buffer;
using orderform::Operation;

namespace {

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

void check_value(const Buffer &buf, const std::optional<std::string> &piece,
                 const orderform::Reader &form, const formmodel::Pieces &model) {
    require(piece.has_value(), "a line read where the model has none");
    require(formmodel::characters(buf) <= 49, "a value longer than 49 characters");
    require(formmodel::value(*piece) == buf, "a value that differs from the model's");
    require(form.piece().line == model.place().line && form.piece().before == model.place().before,
            "where a piece began differs from the model's");
}

void check_line(const std::string &line, const char *word, size_t values_length) {
    size_t length = line.size();
    require(formmodel::characters(line) <= 111, "a tool line longer than 111 characters");
    require(line.compare(0, std::strlen(word), word) == 0, "a line without its command word");
    require(line.find_first_of("\r\n") == std::string::npos,
            "a newline or carriage return in a line");
    require(length == std::strlen(word) + values_length, "a value cut short in its line");
}

// One pass over the form as sheetrun makes it. `stale` fills the buffers
// first, as though earlier reads had left newlines behind their terminators;
// the values must not change with it.
void sheetrun_pass(const uint8_t *data, size_t size, char stale) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    orderform::Reader form{std::string(text)};
    formmodel::Pieces model(text);
    const formmodel::Order order = formmodel::read_order(text);
    Buffer buf, cmd, filename, keyword, keyword2;
    for (Buffer *b : {&buf, &cmd, &filename, &keyword, &keyword2})
        std::memset(*b, stale, sizeof *b);

    std::optional<std::string> piece;
    while ((piece = model.next()) && (*piece)[0] == '*') {
    }
    bool found = orderform::header_skip(form, buf, cmd);
    require(found == piece.has_value(), "header skip disagrees with the model");
    if (found) {
        check_value(cmd, piece, form, model);
        found = orderform::field_read(form, filename);
        piece = model.next();
        require(found == piece.has_value(), "file name read disagrees with the model");
    }
    if (found) {
        check_value(filename, piece, form, model);
        found = orderform::field_read(form, keyword);
        piece = model.next();
        require(found == piece.has_value(), "keyword read disagrees with the model");
    }
    if (found) {
        check_value(keyword, piece, form, model);
        check_line(chain::ref_line(filename, keyword), "ref ",
                   std::strlen(filename) + 1 + std::strlen(keyword));

        Operation op = orderform::operation(cmd);
        Operation expected = order.ez ? Operation::ez : order.tr ? Operation::tr : Operation::none;
        require(op == expected, "an operation that differs from the model's");
        if (op == Operation::ez) {
            check_line(chain::ez_line(keyword), "ez temp.txt ", std::strlen(keyword));
        }
        if (op == Operation::tr) {
            piece = model.next();
            found = orderform::field_read(form, keyword2);
            require(found == piece.has_value(), "second keyword read disagrees with the model");
            if (found) {
                check_value(keyword2, piece, form, model);
                check_line(chain::tr_line(keyword, keyword2), "tr temp.txt ",
                           std::strlen(keyword) + 1 + std::strlen(keyword2));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    sheetrun_pass(data, size, '\0');
    sheetrun_pass(data, size, '\n');
    return 0;
}
