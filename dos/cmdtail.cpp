/*
 * Reads a command line in two stages: parse_line cuts off the first word and leaves the rest
 * untouched, and split_tail turns such a rest into words. Neither keeps state between calls, and
 * only the first stops at a line break.
 */
#include "cmdtail.h"

namespace dos {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

Command parse_line(std::string_view line) {
    line = line.substr(0, line.find_first_of("\r\n"));
    std::string_view::size_type start = 0;
    while (start < line.size() && is_blank(line[start]))
        ++start;
    std::string_view::size_type end = start;
    while (end < line.size() && !is_blank(line[end]))
        ++end;
    return {std::string(line.substr(start, end - start)), std::string(line.substr(end))};
}

std::vector<std::string> split_tail(std::string_view tail) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false; // a pair of quotes alone makes an empty word
    bool quoted = false;
    std::string_view::size_type i = 0;
    while (i < tail.size()) {
        char c = tail[i];
        if (is_blank(c) && !quoted) {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            ++i;
            continue;
        }
        // Set before the character is looked at, so that a quote, which adds nothing to word,
        // still begins one.
        in_word = true;
        if (c == '\\') {
            std::string_view::size_type stop = tail.find_first_not_of('\\', i);
            if (stop == std::string_view::npos)
                stop = tail.size();
            std::string_view::size_type run = stop - i;
            if (stop == tail.size() || tail[stop] != '"') {
                word.append(run, '\\');
            } else {
                // Three backslashes and a quote give one backslash and a literal quote, and i
                // moves on by four. With two, the quote is left for the next pass, which toggles
                // quoted.
                word.append(run / 2, '\\');
                if (run % 2 == 1) {
                    word += '"';
                    ++i; // the escaped quote
                }
            }
            i += run;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else
            word += c;
        ++i;
    }
    // The last word has no blank after it to push it; an unclosed quote ends here too.
    if (in_word)
        words.push_back(word);
    return words;
}

} // namespace dos
